/*
 * Drives the ranking screen against the reference server. The helper pushes the screen and waits
 * until its table shows or an alert appears; shownAlert returns an alert's message and closes it.
 * The most-missed ranking loads first and is shown twenty rows to a page. The jump dialog and the
 * next button check the page range, and both show an alert with a 登录 button when no user info is
 * stored. Choosing the second segment fetches the favourite ranking. A failed or offline switch
 * leaves the segment, page index and label as they were, and a successful switch starts again at
 * page 1.
 */
#include "practice/answering/ExammingViewController.h"
#include "records/study/TestsRankViewController.h"
#include "tests/records/StudyRecordsFixture.h"

namespace recordstest {
namespace {

class RanksTest : public StudyRecordsTest {
protected:
    std::shared_ptr<TestsRankViewController> ranks() {
        auto vc = push<TestsRankViewController>();
        waitFor([&] { return !vc->rankTableViewForTesting()->isHidden() || ui::testing::visibleAlert(); });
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
    ASSERT_EQ(vc->testsCountForTesting(), 37);
    // 37 questions at 20 a page give 20 rows on page 1 and 17 on page 2.
    EXPECT_EQ(vc->rankArrayForTesting().size(), 20u);
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/2页");
    EXPECT_TRUE(vc->pageButtonForTesting()->isEnabled());
    EXPECT_EQ(vc->rankArrayForTesting().at(0)["AID"].str(), "2");
    ui::testing::tap(*vc->previousButtonForTesting());
    EXPECT_EQ(shownAlert(), "已经是第一页了！");
    ui::testing::tap(*vc->nextButtonForTesting());
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "2/2页");
    EXPECT_EQ(vc->rankArrayForTesting().size(), 17u);
    ui::testing::tap(*vc->nextButtonForTesting());
    EXPECT_EQ(shownAlert(), "已经是最后一页了！");

    // The third row of page 2 opens page 2's questions at that question, in reading mode.
    ui::testing::chooseRow(*vc->rankTableViewForTesting(), 2);
    auto exam = std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController());
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->testPager()->testArray.size(), 17u);
    // The opened run holds page 2's 17 questions, with the chosen row's question current, and
    // isAllow is off.
    EXPECT_EQ(exam->testPager()->currentTest, exam->testPager()->testArray[2]);
    EXPECT_EQ(exam->setupForTesting().chapterName, "试题排行");
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Reading);
    EXPECT_FALSE(exam->setupForTesting().isAllow);
}

TEST_F(RanksTest, TheJumpDialog) {
    auto vc = ranks();
    auto jump = [&](const std::string& entry) {
        ui::testing::tap(*vc->pageButtonForTesting());
        ui::testing::type(*ui::testing::visibleAlert()->textFieldAtIndex(0), entry);
        ui::testing::pressAlertButton("跳转");
    };
    // Entries outside 1 to 2, and entries that are not numbers, all get the same message.
    for (const char* entry : {"0", "-1", "3", "x2", "123456789012345678901234567890"}) {
        SCOPED_TRACE(entry);
        jump(entry);
        EXPECT_EQ(shownAlert(), "请输入1~2之间的数字！");
    }
    jump("1");
    EXPECT_EQ(shownAlert(), "已经跳转到本页");
    jump("2");
    // A valid jump to another page moves without showing an alert.
    EXPECT_EQ(vc->pageIndexForTesting(), 2);
    EXPECT_FALSE(ui::testing::visibleAlert());
}

TEST_F(RanksTest, WithoutALoginNextAndTheJumpAskForOne) {
    app->userSession().erase("userInfo");
    auto vc = ranks();
    // Next and jump each show an alert whose second button is 登录, and the page stays at 1.
    for (const auto& item : {vc->nextButtonForTesting(), vc->pageButtonForTesting()}) {
        SCOPED_TRACE(item->title());
        ui::testing::tap(*item);
        auto alert = ui::testing::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "登录");
        closeAlerts();
        EXPECT_EQ(vc->pageIndexForTesting(), 1);
    }
    // Browsing still opens the questions without a login.
    ui::testing::tap(*vc->browseButtonForTesting());
    EXPECT_TRUE(std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController()));
}

TEST_F(RanksTest, AFailedSwitchLeavesTheRankingOnDisplay) {
    auto vc = ranks();
    // Moving to page 2 first shows whether a failed switch disturbs the paging.
    ui::testing::tap(*vc->nextButtonForTesting());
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
        ui::testing::chooseSegment(*vc->segmentForTesting(), 1);
        EXPECT_EQ(shownAlert(), text(c.message));
        // Each failure sets the segment back to 0 and leaves the most-missed ranking on page 2.
        EXPECT_EQ(vc->segmentForTesting()->selectedSegmentIndex(), 0);
        EXPECT_EQ(vc->pageIndexForTesting(), 2);
        EXPECT_EQ(vc->pageButtonForTesting()->title(), "2/2页");
    }
    // Offline: the network alert, nothing asked.
    app->setIsReachable(0);
    size_t asked = server->requests().size();
    ui::testing::chooseSegment(*vc->segmentForTesting(), 1);
    EXPECT_EQ(shownAlert(), text("alertNetwork"));
    ui::testing::settle();
    EXPECT_EQ(server->requests().size(), asked);
    EXPECT_EQ(vc->segmentForTesting()->selectedSegmentIndex(), 0);
    EXPECT_EQ(vc->pageIndexForTesting(), 2);
    app->setIsReachable(os::Reachability::ReachableViaOther);

    ui::testing::chooseSegment(*vc->segmentForTesting(), 1);
    // The wait ends once the count differs from the most-missed ranking's 37.
    waitFor([&] { return vc->testsCountForTesting() != 37; });
    EXPECT_EQ(vc->pageIndexForTesting(), 1);
    EXPECT_EQ(vc->rankArrayForTesting().at(0)["AID"].str(), "1");
    EXPECT_EQ(vc->testsCountForTesting(), 15);
    // 15 questions at 20 a page fit on a single page, so the jump button is disabled.
    EXPECT_FALSE(vc->pageButtonForTesting()->isEnabled()) << "13 favourites, 15 questions, one page";
}

}  // namespace
}  // namespace recordstest
