#include "practice/answering/ExammingViewController.h"
#include "records/study/TestsRankViewController.h"
#include "tests/records/StudyRecordsFixture.h"

namespace recordstest {
namespace {

class RanksTest : public StudyRecordsTest {
protected:
    std::shared_ptr<TestsRankViewController> ranks() {
        auto vc = push<TestsRankViewController>("testsRank");
        waitFor([&] { return !vc->rankTableView()->isHidden() || ui::testing::visibleAlert(); });
        overlaysGone();
        return vc;
    }
    static std::string shownAlert() {
        auto message = alertMessage();
        closeAlerts();
        return message;
    }
};

TEST_F(RanksTest, TheMostMissedRankingIsSlicedTwentyToAPage) {
    auto vc = ranks();
    // Every user's wrong answers the bank still has: 29 ids, 37 questions.
    ASSERT_EQ(vc->testsCount(), 37);
    EXPECT_EQ(vc->rankArray().size(), 20u);
    EXPECT_EQ(vc->pageButton()->title(), "1/2页");
    EXPECT_TRUE(vc->pageButton()->isEnabled());
    EXPECT_EQ(vc->rankArray().at(0)["AID"].str(), "2");
    ui::testing::tap(*vc->previousButton());
    EXPECT_EQ(shownAlert(), "已经是第一页了！");
    ui::testing::tap(*vc->nextButton());
    EXPECT_EQ(vc->pageButton()->title(), "2/2页");
    EXPECT_EQ(vc->rankArray().size(), 17u);
    ui::testing::tap(*vc->nextButton());
    EXPECT_EQ(shownAlert(), "已经是最后一页了！");

    // The third row of page 2 opens page 2's questions at that question, in reading mode.
    ui::testing::chooseRow(*vc->rankTableView(), 2);
    auto exam = std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController());
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->testPager()->testArray.size(), 17u);
    EXPECT_EQ(exam->testPager()->currentTest, exam->testPager()->testArray[2]);
    EXPECT_EQ(exam->setupForTesting().chapterName, "试题排行");
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Reading);
    EXPECT_FALSE(exam->setupForTesting().isAllow);
}

TEST_F(RanksTest, TheJumpDialog) {
    auto vc = ranks();
    auto jump = [&](const std::string& entry) {
        ui::testing::tap(*vc->pageButton());
        ui::testing::type(*ui::testing::visibleAlert()->textFieldAtIndex(0), entry);
        ui::testing::pressAlertButton("跳转");
    };
    for (const char* entry : {"0", "-1", "3", "x2", "123456789012345678901234567890"}) {
        SCOPED_TRACE(entry);
        jump(entry);
        EXPECT_EQ(shownAlert(), "请输入1~2之间的数字！");
    }
    jump("1");
    EXPECT_EQ(shownAlert(), "已经跳转到本页");
    jump("2");
    EXPECT_EQ(vc->pageIndex(), 2);
    EXPECT_FALSE(ui::testing::visibleAlert());
}

TEST_F(RanksTest, WithoutALoginNextAndTheJumpAskForOne) {
    app->userSession().erase("userInfo");
    auto vc = ranks();
    for (const auto& item : {vc->nextButton(), vc->pageButton()}) {
        SCOPED_TRACE(item->title());
        ui::testing::tap(*item);
        auto alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "登录");
        closeAlerts();
        EXPECT_EQ(vc->pageIndex(), 1);
    }
    ui::testing::tap(*vc->browseButton());
    EXPECT_TRUE(std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController()));
}

TEST_F(RanksTest, AFailedSwitchLeavesTheRankingOnDisplay) {
    auto vc = ranks();
    ui::testing::tap(*vc->nextButton());
    struct Case {
        const char* reply;
        const char* message;
    };
    const Case cases[] = {
        {"no reply", "requestFaile"},
        {R"({"Body":null})", "nodataMessage"},                                                             // nothing favourited
        {R"({"Body":{"Name":"收藏排行","Sessions":[{"Type":"ATEST","ATestid":"3"}]}})", "nodataMessage"},  // not in the bank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        server->setRawReply("favour/GetFavourRank", c.reply);
        ui::testing::chooseSegment(*vc->segment(), 1);
        EXPECT_EQ(shownAlert(), text(c.message));
        EXPECT_EQ(vc->segment()->selectedSegmentIndex(), 0);
        EXPECT_EQ(vc->pageIndex(), 2);
        EXPECT_EQ(vc->pageButton()->title(), "2/2页");
    }
    ui::testing::chooseSegment(*vc->segment(), 1);
    waitFor([&] { return vc->testsCount() != 37; });
    EXPECT_EQ(vc->pageIndex(), 1);
    EXPECT_EQ(vc->rankArray().at(0)["AID"].str(), "1");
    EXPECT_EQ(vc->testsCount(), 15);
    EXPECT_FALSE(vc->pageButton()->isEnabled()) << "13 favourites, 15 questions, one page";
}

}  // namespace
}  // namespace recordstest
