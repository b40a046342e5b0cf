// My notes opened from the home screen's grid, the real screens on both sides, against the
// reference server: the signed-in user's notes and head photo.
#include <filesystem>

#include "account/AccountSession.h"
#include "platform/os/AtomicFile.h"
#include "platform/ui/ImageView.h"
#include "records/notes/MainNoteViewController.h"
#include "records/notes/NoteScreens.h"
#include "tests/home/HomeFixture.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

// Opens my notes through the home grid with the real note screens registered, a user signed in.
class MyNotesFromHomeTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        registerNoteScreens();  // in place of the stand-in
        sampleSubjectSignedIn("student1", "Pass1234");
    }
    static void storePhoto(const std::string& name, int width) {
        // The buffer holds width×8 bytes of value 90 for a width-by-2 image: 24 bytes for width 3.
        auto jpeg =
            ui::Image::fromPixels(width, 2, std::vector<std::uint8_t>(static_cast<size_t>(width) * 8, 90))->jpegData(0.8);
        ASSERT_TRUE(jpeg);
        // The photo is written under the user's name with a .jpg suffix, in the head portrait
        // folder, which is created if absent.
        fs::create_directories(QBHelper::headPortraitSavePath());
        ASSERT_TRUE(os::writeFileAtomically(fs::path(QBHelper::headPortraitSavePath()) / (name + ".jpg"),
                                            std::string(jpeg->begin(), jpeg->end())));
    }
    // Button 13 of the grid; my notes once its first page is in.
    std::shared_ptr<MainNoteViewController> openFromGrid(ui::ViewController& main) {
        // Grid button 13 opens my notes; the wait ends only when its first page is in.
        tapGrid(13);
        ui::testing::settle();
        std::shared_ptr<MainNoteViewController> vc;
        EXPECT_TRUE(waitFor([&] {
            vc = std::dynamic_pointer_cast<MainNoteViewController>(topOf(main));
            return vc && vc->isViewLoaded() && !vc->isFirstInToViewForTesting();
        })) << "my notes did not open with their first page";
        ui::testing::settle();
        return vc;
    }
};

TEST_F(MyNotesFromHomeTest, TheGridOpensTheUsersNotesUnderTheirNameAndPhoto) {
    storePhoto("student1", 3);
    auto main = showMain();
    ASSERT_TRUE(main);
    dismissAlerts();

    struct Case {
        const char* userName;
        double photoWidth;  // 0: the default picture
    };
    // Only student1 has a stored photo; an unknown name, a path-like name and an empty name must
    // all get the default picture.
    const Case cases[] = {{"student1", 3}, {"nobody", 0}, {"../head/student1", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userName);
        Value info = AccountSession::userInfo();
        info.set("UserName", c.userName);
        // The changed user name is written back into the session before each opening.
        app->userSession().set("userInfo", info);
        auto vc = openFromGrid(*main);
        ASSERT_TRUE(vc);
        EXPECT_EQ(vc->title(), "我的笔记");
        EXPECT_EQ(vc->nameLableForTesting()->text(), "小林");
        EXPECT_EQ(vc->noteArrayForTesting().size(), 9u) << "the first page, less the note whose question the bank lacks";
        auto photo = vc->headImageViewForTesting()->image();
        ASSERT_TRUE(photo);
        if (c.photoWidth == 0)
            EXPECT_EQ(photo->name(), "defalut_userheader");
        else
            EXPECT_EQ(photo->size().width, c.photoWidth);
        // Popping to the root lets the next case open a new my-notes screen.
        main->navigationController()->popToRootViewControllerAnimated(false);
        ui::testing::settle();
    }
    // Each opening asks for page 1 once, so four cases make four requests.
    EXPECT_EQ(requestsTo("/GetMyNotes/quenlowcore/1").size(), std::size(cases));
}

}  // namespace
