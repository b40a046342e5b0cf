// The data-management overlay.
#include "tests/bank/BankFixture.h"

#include "bank/DataManagementViewController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

namespace banktest {
namespace {

// Each test starts from the sample bank plus a picture, another subject's bank and picture
// (quenlowlisten), and an answer record, so every clearing can be checked both for what it removes
// and for what it must leave alone.
class DataManagementTest : public BankFixture {
protected:
    void SetUp() override {
        BankFixture::SetUp();
        seedFiles();
    }
    // The chosen subject's and another subject's files, and the answer records.
    void seedFiles() {
        installSampleBank();
        writeFile(pictureFolder() / "fig1.png", "png");
        // The two quenlowlisten files belong to a different subject; the bank-clearing case lists
        // them as kept, so they catch a clearing that reaches past the chosen subject.
        writeFile(caches() + "/db/quenlowlisten.db", "other bank");
        writeFile(caches() + "/imgcache/quenlowlisten/a.png", "other picture");
        writeFile(QBHelper::recordSavePath() + "/chapter.plist", "results");
    }
    // Builds the overlay from the registry, gives it a cancel block that counts closings in
    // closes_, and shows it as an overlay; the returned pointer gives the tests the picker.
    std::shared_ptr<DataManagementViewController> open() {
        auto vc = ScreenRegistry::instantiateAs<DataManagementViewController>(DataManagementViewController::kIdentifier);
        // The block captures a copy of the shared counter rather than this, so the counter it
        // increments lives as long as the block does, whatever the fixture's lifetime.
        auto closes = closes_;
        vc->setCacelBlock([closes] { ++*closes; });
        ScreenRegistry::showOverlay(vc);
        return vc;
    }
    static bool shown() { return ui::testing::findByIdentifier("dataManagement") != nullptr; }
    // Selects a picker row and taps the toolbar's 确定; this raises the confirmation alert, and
    // nothing is deleted until that alert is answered.
    void confirm(DataManagementViewController& vc, int row) {
        ui::testing::pick(*vc.myPickerViewForTesting(), row);
        ui::testing::tap("确定");
    }
    // The number of times the overlay closed through its cancel block; each closing path must add
    // exactly one.
    std::shared_ptr<int> closes_ = std::make_shared<int>(0);
};

// Row 0 clears only the answer records; row 1 clears this subject's bank and picture folder,
// keeping the other subject's files and the records.
TEST_F(DataManagementTest, EachRowDeletesWhatItNames) {
    struct Case {
        int row;
        std::vector<fs::path> gone, kept;
    };
    const Case cases[] = {
        {0, {QBHelper::recordSavePath() + "/chapter.plist"}, {bankPath(), pictureFolder() / "fig1.png"}},
        {1,
         {bankPath(), pictureFolder()},
         {caches() + "/db/quenlowlisten.db", caches() + "/imgcache/quenlowlisten/a.png",
          QBHelper::recordSavePath() + "/chapter.plist"}},
    };
    // Files are written again and the counter zeroed on each pass, because the previous case
    // deleted some files and closed the overlay once.
    for (const auto& c : cases) {
        seedFiles();
        *closes_ = 0;
        auto vc = open();
        EXPECT_EQ(vc->myPickerViewForTesting()->numberOfRowsInComponent(0), 2);
        EXPECT_EQ(vc->myPickerViewForTesting()->titleForRow(c.row, 0), c.row == 0 ? "清除答题记录" : "清除题库");
        confirm(*vc, c.row);
        auto alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), os::Bundle::localizedString("dataManagement"));
        EXPECT_EQ(alert->message(), os::Bundle::localizedString(c.row == 0 ? "clearLearning" : "clearDB"));
        ui::testing::pressAlertButton("确定");
        // The pump lets the deletion finish and the result alert replace the confirmation alert.
        ui::testing::pump();
        alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), os::Bundle::localizedString("clearSuccess"));
        EXPECT_EQ(alert->messageAlignment(), ui::TextAlignment::Left);
        for (const auto& p : c.gone) EXPECT_FALSE(fs::exists(p)) << p;
        for (const auto& p : c.kept) EXPECT_TRUE(fs::exists(p)) << p;
        // Deleting alone does not close the overlay; only dismissing the result alert does, and
        // that closing calls the cancel block once.
        EXPECT_TRUE(shown()) << "open until the result is dismissed";
        ui::testing::pressAlertButton("确定");
        ui::testing::pump();
        EXPECT_FALSE(shown());
        EXPECT_EQ(*closes_, 1);
    }
}

TEST_F(DataManagementTest, CancelLeavesEverything) {
    auto vc = open();
    confirm(*vc, 1);
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();
    EXPECT_FALSE(ui::testing::visibleAlert());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(fs::exists(bankPath()));
    // Cancelling the confirmation alert is not a closing of the overlay, so the block has not run.
    EXPECT_EQ(*closes_, 0);

    ui::testing::tap("取消");  // the toolbar's
    EXPECT_FALSE(shown());
    EXPECT_EQ(*closes_, 1);
    EXPECT_TRUE(fs::exists(bankPath()));
}

// With the bank file already gone, clearing the bank still reports success, and the picture folder
// survives.
TEST_F(DataManagementTest, NoBankCountsAsDeleted) {
    fs::remove(bankPath());
    auto vc = open();
    confirm(*vc, 1);
    ui::testing::pressAlertButton("确定");
    ui::testing::pump();
    ASSERT_TRUE(ui::testing::visibleAlert());
    EXPECT_EQ(ui::testing::visibleAlertMessage(), os::Bundle::localizedString("clearSuccess"));
    EXPECT_TRUE(fs::exists(pictureFolder() / "fig1.png")) << "pictures go only with a bank that was removed";
}

}  // namespace
}  // namespace banktest
