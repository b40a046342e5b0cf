// The wrong answers opened from the home screen's grid, the real screens on both sides, against
// the reference server: the signed-in user's wrong answers by question subject, as the records
// hub lists them.
#include "platform/os/Bundle.h"
#include "records/study/ErrorRedoDetailViewController.h"
#include "records/study/ErrorRedoViewController.h"
#include "records/study/StudyRecordScreens.h"
#include "tests/home/HomeFixture.h"

namespace {

class WrongAnswersFromHomeTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        registerStudyRecordScreens();  // in place of the stand-ins
        sampleSubjectSignedIn("demo", "demo1234");  // the sample data's wrong answers are his
    }
    // Button 7 of the grid; the list once the server has answered its request (the asked-th).
    std::shared_ptr<ErrorRedoViewController> openFromGrid(ui::ViewController& main, size_t asked = 1) {
        tapGrid(7);
        ui::testing::settle();
        auto vc = std::dynamic_pointer_cast<ErrorRedoViewController>(topOf(main));
        EXPECT_TRUE(vc) << "the grid opened no wrong answers";
        EXPECT_TRUE(answered("exam/errortest/subjectinfolist/quenlowcore", asked));
        return vc;
    }
    static std::vector<std::string> shownRows(ErrorRedoViewController& vc) {
        if (vc.redoTableViewForTesting()->isHidden()) return {};
        std::vector<std::string> out;
        for (int i = 0; i < vc.redoTableViewForTesting()->numberOfRowsInSection(0); ++i) {
            auto cell = ui::testing::cellAt(*vc.redoTableViewForTesting(), i);
            out.push_back(cell->textLabel().text() + "|" + cell->detailTextLabel().text());
        }
        return out;
    }
};

TEST_F(WrongAnswersFromHomeTest, TheGridListsTheUsersWrongAnswersBySubject) {
    auto main = showMain();
    ASSERT_TRUE(main);
    dismissAlerts();
    auto vc = openFromGrid(*main);
    ASSERT_TRUE(vc);
    EXPECT_EQ(vc->title(), "按科目显示");
    auto rows = shownRows(*vc);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.front(), "名词与冠词|共9题");
    EXPECT_TRUE(vc->hideLabelForTesting()->isHidden()) << "no \"暂无错题\" beside them";

    // A subject opens its questions, asked for by subject.
    ui::testing::chooseRow(*vc->redoTableViewForTesting(), 0);
    ui::testing::settle();
    auto detail = std::dynamic_pointer_cast<ErrorRedoDetailViewController>(topOf(*main));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->sbjid(), "101");
    EXPECT_TRUE(answered("exam/errortest/TestToSbjIds/quenlowcore/20/1/101"));
}

TEST_F(WrongAnswersFromHomeTest, WhatTheServerSaysDecidesBetweenRowsNoneAndAFailure) {
    struct Case {
        const char* raw;  // the reply's text, or nullptr for a dropped connection
        bool none;        // "暂无错题"
        const char* toast = "";
    };
    const Case cases[] = {
        {.raw = R"({"Body":[]})", .none = true},
        {.raw = R"({"Body":null,"Message":"x"})", .none = true},
        {.raw = "<html>not json</html>", .none = false, .toast = "requestFaile"},
        {.raw = nullptr, .none = false, .toast = "requestFaile"},
    };
    auto main = showMain();
    ASSERT_TRUE(main);
    dismissAlerts();
    size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw ? c.raw : "dropped");
        if (c.raw)
            server->setRawReply("exam/errortest/subjectinfolist", c.raw);
        else
            server->setReplyFault("exam/errortest/subjectinfolist", refserver::ReplyFault::NoReply);
        auto vc = openFromGrid(*main, ++asked);
        ASSERT_TRUE(vc);
        EXPECT_TRUE(shownRows(*vc).empty());
        EXPECT_EQ(!vc->hideLabelForTesting()->isHidden(), c.none);
        EXPECT_EQ(toast(), *c.toast ? os::Bundle::localizedString(c.toast) : "");
        ui::testing::tapBack();
        ui::testing::settle();
        ui::testing::wait(1.1);  // the toast's time
    }
}

}  // namespace
