/*
 * Drives the paged favourites and wrong-answer lists against the reference server, along with the
 * pure page arithmetic behind their labels. Each helper pushes a detail screen with its setup,
 * then waits until the table shows or an alert appears and the overlays are gone. fetching also
 * waits for the server to see a new request, so the checks read the page after its reply has
 * arrived. The tests tap the paging buttons, type into the jump dialog, and swipe or batch-remove
 * rows. They then check the alerts, the page index and label, the listed AIDs, the request paths
 * and what the server still holds.
 */
#include "practice/answering/ExammingViewController.h"
#include "records/study/ErrorRedoDetailViewController.h"
#include "records/study/MyFavoritesDetailViewController.h"
#include "tests/records/StudyRecordsFixture.h"

namespace recordstest {
namespace {

TEST(RecordPagingTest, PageCountsAndLabels) {
    struct Case {
        std::int64_t count, pages;
    };
    // A page holds twenty questions, rounded up: 21 gives 2 pages and 45 gives 3, while a count of
    // zero or less gives no pages.
    for (const auto& c : {Case{0, 0}, Case{-5, 0}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{40, 2}, Case{45, 3}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(recordpage::pageCount(c.count), c.pages);
    }
    // The label joins the page index and the page count with a slash.
    EXPECT_EQ(recordpage::pageLabel(2, 3), "2/3页");
}

class PagedListsTest : public StudyRecordsTest {
protected:
    std::shared_ptr<MyFavoritesDetailViewController> favourites(const std::string& sbjid, std::int64_t count) {
        auto vc = push<MyFavoritesDetailViewController>([&](MyFavoritesDetailViewController& s) {
            // testsCount decides the page count, not the rows the server returns, so a stale count
            // shows more pages than the server has.
            s.setUp({.softEName = "quenlowcore", .chaptName = "名词与冠词", .sbjid = sbjid, .testsCount = count});
        });
        waitForPage(*vc);
        return vc;
    }
    std::shared_ptr<ErrorRedoDetailViewController> wrongAnswers(const std::string& order, const std::string& value,
                                                                std::int64_t count) {
        auto vc = push<ErrorRedoDetailViewController>([&](ErrorRedoDetailViewController& s) {
            s.setUp(
                {.softEName = "quenlowcore", .redoCategory = order, .subject1 = "更久的", .sbjid = value, .testsCount = count});
        });
        waitForPage(*vc);
        return vc;
    }
    static void waitForPage(RecordPageViewController& vc) {
        // Either the table showing or an alert ends the wait, so a first load that fails still
        // returns a screen to check.
        waitFor([&] { return !vc.myTableViewForTesting()->isHidden() || ui::testing::visibleAlert(); });
        overlaysGone();
    }
    // Runs an action that fetches a page and waits for its reply.
    void fetching(RecordPageViewController& vc, const std::function<void()>& action) {
        // Counting the requests first lets the wait tell this action's request apart from earlier
        // ones.
        size_t before = server->requests().size();
        action();
        waitFor([&] { return server->requests().size() > before && !overlayShown(); });
        // An alert also ends this wait, because a failed fetch may leave the table as it was.
        waitFor([&] { return !vc.myTableViewForTesting()->isHidden() || ui::testing::visibleAlert(); }, 2);
        ui::testing::settle();
        overlaysGone();
    }
    static std::vector<std::string> aids(const RecordPageViewController& vc) {
        std::vector<std::string> out;
        // Rows are compared by their AID strings; a group of questions gives one row for each
        // question, all with the same AID.
        for (const auto& r : vc.rowsForTesting().items()) out.push_back(r["AID"].str());
        return out;
    }
    void jump(RecordPageViewController& vc, const std::string& entry) {
        ui::testing::tap(*vc.pageButtonForTesting());
        // The jump alert must show with a text field at index 0, or the test stops here.
        auto dialog = ui::testing::visibleAlert();
        ASSERT_TRUE(dialog);
        ui::testing::type(*dialog->textFieldAtIndex(0), entry);
        ui::testing::pressAlertButton("跳转");
    }
    // The removal's "操作成功" confirmed, and the page fetched again.
    void confirmRemoved(RecordPageViewController& vc, const char* title) {
        // alertText joins the alert's title and message with "|".
        EXPECT_EQ(alertText(), std::string(title) + "|操作成功");
        // Pressing the confirmation's button fetches the page again, so it runs under fetching.
        fetching(vc, [] { ui::testing::pressAlertButton("确定"); });
    }
};

TEST_F(PagedListsTest, AFavouritePageShowsItsQuestionsAndPagesWithinTheCount) {
    auto vc = favourites("101", 45);  // demo keeps 5 here; a stale count of 45 asks for pages that are not there
    EXPECT_EQ(aids(*vc), (std::vector<std::string>{"1", "2", "4", "5", "6"}));
    // 45 questions at 20 a page give three pages, even though page 1 holds only 5 rows.
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/3页");
    EXPECT_EQ(vc->title(), "名词与冠词");
    auto cell = ui::testing::cellAt(*vc->myTableViewForTesting(), 0);
    auto texts = ui::testing::visibleTexts(cell.get());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(std::count(texts.begin(), texts.end(), "There ____ much furniture in the new office."));
    EXPECT_TRUE(texts[0].rfind("答案：", 0) == 0 || texts[1].rfind("答案：", 0) == 0);

    // Page 2 is empty on the server: the list stays on page 1, and next asks for page 2 again.
    fetching(*vc, [&] { ui::testing::tap(*vc->nextButtonForTesting()); });
    EXPECT_EQ(alertText(), text("alertTitle") + "|当前列表为空！");
    closeAlerts();
    EXPECT_EQ(vc->pageIndex(), 1);
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/3页");
    EXPECT_EQ(aids(*vc).size(), 5u);
    server->setRawReply("favour/gettest", "<html>");
    fetching(*vc, [&] { ui::testing::tap(*vc->nextButtonForTesting()); });
    EXPECT_EQ(alertMessage(), text("requestFaile"));
    closeAlerts();
    // Both failed tries asked for the same page-2 path, so neither failure moved the page on.
    EXPECT_EQ(requestsTo("/favour/gettest/quenlowcore/101/20/2/0").size(), 2u);
    EXPECT_EQ(vc->pageIndex(), 1);

    ui::testing::tap(*vc->previousButtonForTesting());
    EXPECT_EQ(alertText(), "我的收藏|已经是第一页了！");
    closeAlerts();
    // Zero, a non-number, a negative, a page past 3 and a number too large for an integer all fail
    // the same range check.
    for (const char* entry : {"0", "abc", "-2", "4", "999999999999999999999999999999"}) {
        SCOPED_TRACE(entry);
        jump(*vc, entry);
        EXPECT_EQ(alertText(), "跳转|请输入1~3之间的数字！");
        closeAlerts();
    }
    jump(*vc, "1");
    // Jumping to the current page only shows an alert: page 1's path is still requested just once,
    // by the first load.
    EXPECT_EQ(alertText(), "跳转|已经跳转到本页！");
    closeAlerts();
    EXPECT_EQ(requestsTo("/favour/gettest/quenlowcore/101/20/1/0").size(), 1u);
}

TEST_F(PagedListsTest, OnePageDisablesItsButtonAndACountOfZeroNeverWalksOn) {
    auto vc = favourites("101", 5);
    // A count of 5 makes one page, so the jump button is disabled and next only shows an alert.
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/1页");
    EXPECT_FALSE(vc->pageButtonForTesting()->isEnabled());
    ui::testing::tap(*vc->nextButtonForTesting());
    EXPECT_EQ(alertMessage(), "已经是最后一页了");
    closeAlerts();
    nav->popViewControllerAnimated(false);

    vc = favourites("101", 0);
    // A count of 0 gives 0 pages while the index still shows 1; next must stop here rather than
    // ask for page 2.
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/0页");
    size_t asked = server->requests().size();
    ui::testing::tap(*vc->nextButtonForTesting());
    EXPECT_EQ(alertMessage(), "已经是最后一页了");
    EXPECT_EQ(server->requests().size(), asked);
}

TEST_F(PagedListsTest, SwipeAndBatchRemovalAgainstTheServer) {
    auto vc = favourites("101", 5);
    // A failed removal puts the row back and disables browsing.
    server->setRawReply("favour/CancelToFavIDs", R"({"Body":false})");
    ui::testing::deleteRow(*vc->myTableViewForTesting(), 0);
    EXPECT_EQ(alertText(), "移除收藏|" + text("nodataMessage"));
    closeAlerts();
    // All five rows stay and browsing is disabled, and the server still holds 13 favourites for
    // the demo user.
    EXPECT_EQ(aids(*vc).size(), 5u);
    EXPECT_FALSE(vc->browseButton()->isEnabled());
    EXPECT_EQ(server->favourites("demo", "quenlowcore").size(), 13u);

    ui::testing::deleteRow(*vc->myTableViewForTesting(), 0);
    confirmRemoved(*vc, "移除收藏");
    // Two requests for id 1 reached the server: the refused one and this one.
    EXPECT_EQ(requestsTo("/CancelToFavIDs/quenlowcore/1").size(), 2u);
    // The count drops by one, and the page fetched again no longer lists question 1.
    EXPECT_EQ(vc->testsCountForTesting(), 4);
    EXPECT_EQ(aids(*vc), (std::vector<std::string>{"2", "4", "5", "6"}));

    // Everything, in batch mode: "全选", the count, the confirmation.
    ui::testing::tap(*vc->btnBatchRemoveForTesting());
    EXPECT_EQ(vc->title(), "批量移除");
    ui::testing::tap(*vc->selectAllButtonForTesting());
    // The remove button counts the chosen questions, here all 4.
    EXPECT_EQ(vc->btnBatchRemove2ForTesting()->titleForState(ui::StateNormal), "移除(4)");
    EXPECT_EQ(vc->selectAllButtonForTesting()->title(), "取消全选");
    ui::testing::tap(*vc->btnBatchRemove2ForTesting());
    EXPECT_EQ(alertText(), "确认|您确定要移除（4）题吗？（移除后将不可恢复）");
    ui::testing::pressAlertButton("确定");
    EXPECT_EQ(alertMessage(), "操作成功");
    ui::testing::pressAlertButton("确定");
    EXPECT_EQ(vc->testsCountForTesting(), 0);
    EXPECT_TRUE(vc->rowsForTesting().empty());
    EXPECT_FALSE(vc->isBatchModeForTesting());
    // Of the 13 favourites, 5 were removed from this list, which leaves these 8.
    EXPECT_EQ(server->favourites("demo", "quenlowcore"), (std::vector<std::int64_t>{11, 13, 16, 21, 25, 26, 31, 43}));

    // Batch mode with nothing chosen leaves without a request.
    nav->popViewControllerAnimated(false);
    vc = favourites("102", 3);
    size_t asked = server->requests().size();
    ui::testing::tap(*vc->btnBatchRemoveForTesting());
    // Pressing remove with nothing chosen just leaves batch mode, with no request and no alert.
    ui::testing::tap(*vc->btnBatchRemove2ForTesting());
    EXPECT_FALSE(vc->isBatchModeForTesting());
    EXPECT_EQ(server->requests().size(), asked);
    EXPECT_FALSE(ui::testing::visibleAlert());
}

TEST_F(PagedListsTest, AGroupsQuestionsShareOneIdAndAreRemovedAsOne) {
    auto vc = favourites("201", 1);  // 21 is a passage with several questions
    ASSERT_GT(vc->rowsForTesting().size(), 1u);
    ui::testing::tap(*vc->btnBatchRemoveForTesting());
    ui::testing::chooseRow(*vc->myTableViewForTesting(), 0);
    // Choosing one row of the group selects every row of that group.
    EXPECT_EQ(vc->myTableViewForTesting()->indexPathsForSelectedRows().size(), vc->rowsForTesting().size());
    ui::testing::tap(*vc->btnBatchRemove2ForTesting());
    // The confirmation counts ids, not rows, so the group counts as 1.
    EXPECT_EQ(alertMessage(), "您确定要移除（1）题吗？（移除后将不可恢复）");
    ui::testing::pressAlertButton("确定");
    EXPECT_EQ(alertMessage(), "操作成功");
    ui::testing::pressAlertButton("确定");
    // One request for id 21 removes the whole group, and the count falls to 0.
    EXPECT_EQ(requestsTo("/CancelToFavIDs/quenlowcore/21").size(), 1u);
    EXPECT_EQ(vc->testsCountForTesting(), 0);
}

TEST_F(PagedListsTest, WhileAFavouriteRemovalRunsTheListWaitsForIt) {
    auto vc = favourites("101", 45);
    // The removal's reply is held back: nothing else may start meanwhile.
    server->setReplyFault("favour/CancelToFavIDs", refserver::ReplyFault::Slow);
    ui::testing::deleteRow(*vc->myTableViewForTesting(), 0);
    // The removal stays in flight until releaseStalls is called below.
    ASSERT_TRUE(vc->isRemovingForTesting());
    // Next, jump, batch mode and a second swipe are all ignored while the removal runs.
    ui::testing::tap(*vc->nextButtonForTesting());
    ui::testing::tap(*vc->pageButtonForTesting());
    ui::testing::tap(*vc->btnBatchRemoveForTesting());
    ui::testing::deleteRow(*vc->myTableViewForTesting(), 0);
    EXPECT_FALSE(ui::testing::visibleAlert());
    EXPECT_FALSE(vc->isBatchModeForTesting());
    // The removed row has already left the list while its reply is still held back.
    EXPECT_EQ(aids(*vc), (std::vector<std::string>{"2", "4", "5", "6"}));
    // A row tapped meanwhile still opens its own question (the removed one is still in the run).
    ui::testing::chooseRow(*vc->myTableViewForTesting(), 1);
    auto exam = std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController());
    ASSERT_TRUE(exam);
    // Row 1 of the shown 2, 4, 5, 6 is question 4, so the opened question matches the tapped row.
    EXPECT_EQ(exam->testPager()->currentTest->AllTestID, "4");
    ASSERT_TRUE(vc->isRemovingForTesting()) << "the removal's reply came too soon";
    nav->popViewControllerAnimated(false);
    // The removal request has reached the server before its reply is released.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/CancelToFavIDs/quenlowcore/1").size() == 1; }));
    server->releaseStalls();
    EXPECT_EQ(alertMessage(), "操作成功");
    EXPECT_EQ(requestsTo("/CancelToFavIDs/quenlowcore/1").size(), 1u);
    // The next tap made during the removal never became a page-2 request.
    EXPECT_TRUE(requestsTo("/favour/gettest/quenlowcore/101/20/2/0").empty());
}

TEST_F(PagedListsTest, WrongAnswersPageThroughABandAndRemovingTheLastPageStepsBack) {
    auto vc = wrongAnswers("遗忘曲线", "4", 23);
    EXPECT_EQ(vc->rowsForTesting().size(), 28u) << "20 ids, five of them groups of questions";
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/2页");
    // 23 questions at 20 a page give 2 pages, and page 2 holds the 3 questions left over.
    fetching(*vc, [&] { ui::testing::tap(*vc->nextButtonForTesting()); });
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "2/2页");
    ASSERT_EQ(vc->rowsForTesting().size(), 3u);
    ui::testing::tap(*vc->nextButtonForTesting());
    EXPECT_EQ(alertText(), "错题重做|已经是最后一页了");
    closeAlerts();

    ui::testing::tap(*vc->btnBatchRemoveForTesting());
    ui::testing::tap(*vc->selectAllButtonForTesting());
    ui::testing::tap(*vc->btnBatchRemove2ForTesting());
    ui::testing::pressAlertButton("确定");
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && ui::testing::visibleAlert(); }));
    // Removing all 3 questions on the last page leaves a count of 20 and one page, so the list
    // steps back to page 1 and fetches it.
    confirmRemoved(*vc, "移除错题");
    EXPECT_EQ(vc->testsCountForTesting(), 20);
    EXPECT_EQ(vc->pageIndex(), 1);
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/1页");
    EXPECT_EQ(vc->rowsForTesting().size(), 28u);

    // Browsing opens the page in reading mode; coming back shows page 1 again.
    ui::testing::tap(*vc->browseButton());
    auto exam = std::dynamic_pointer_cast<ExammingViewController>(nav->topViewController());
    ASSERT_TRUE(exam);
    // Browsing hands the page's 28 questions to the answering screen in reading mode under the
    // wrong-answer function.
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Reading);
    EXPECT_EQ(exam->setupForTesting().functionState, StudyFunction::WrongRedo);
    EXPECT_EQ(exam->setupForTesting().chapterName, "错题重做");
    EXPECT_EQ(exam->testPager()->testArray.size(), 28u);
}

// Offline, neither paging nor a removal sends anything: the network alert, and the page and its
// rows stay as they were.
TEST_F(PagedListsTest, OfflinePagingAndRemovalLeaveThePageAsItWas) {
    auto vc = wrongAnswers("遗忘曲线", "4", 23);
    fetching(*vc, [&] { ui::testing::tap(*vc->nextButtonForTesting()); });
    ASSERT_EQ(vc->pageIndex(), 2);
    const auto shown = aids(*vc);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"previous", [&] { ui::testing::tap(*vc->previousButtonForTesting()); }},
        {"the jump", [&] { jump(*vc, "1"); }},
        {"a swipe", [&] { ui::testing::deleteRow(*vc->myTableViewForTesting(), 0); }},
        {"a batch",
         [&] {
             ui::testing::tap(*vc->btnBatchRemoveForTesting());
             ui::testing::tap(*vc->selectAllButtonForTesting());
             ui::testing::tap(*vc->btnBatchRemove2ForTesting());
             ui::testing::pressAlertButton("确定");
         }},
    };
    // Reachability 0 takes the app offline before the cases run, and the request count is taken
    // afterwards, so any request sent by a case shows up as a difference.
    app->setIsReachable(0);
    const size_t asked = server->requests().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(alertMessage(), text("alertNetwork"));
        closeAlerts();
        ui::testing::settle();
        EXPECT_EQ(server->requests().size(), asked);
        // Each case leaves the list on page 2 with the same rows and with batch mode off.
        EXPECT_EQ(vc->pageIndex(), 2);
        EXPECT_EQ(aids(*vc), shown);
        EXPECT_FALSE(vc->isBatchModeForTesting());
    }
    app->setIsReachable(os::Reachability::ReachableViaOther);
}

TEST_F(PagedListsTest, WrongAnswerFailuresAndAnUnknownOrder) {
    // A null Body for the by-subject order makes the first load fail.
    server->setRawReply("exam/errortest/TestToSbjIds", R"({"Body":null})");
    auto vc = wrongAnswers("按科目显示", "101", 9);
    // The alert's title is the subject1 given in setUp.
    EXPECT_EQ(alertText(), "更久的|" + text("nodataMessage"));
    closeAlerts();
    EXPECT_TRUE(vc->myTableViewForTesting()->isHidden());
    EXPECT_FALSE(vc->browseButton()->isEnabled());
    nav->popViewControllerAnimated(false);

    size_t asked = server->requests().size();
    vc = push<ErrorRedoDetailViewController>(
        [](ErrorRedoDetailViewController& s) { s.setUp({.softEName = "quenlowcore", .redoCategory = "别的"}); });
    ui::testing::wait(0.5);
    EXPECT_TRUE(requestsDone());
    EXPECT_EQ(server->requests().size(), asked);
    EXPECT_TRUE(vc->myTableViewForTesting()->isHidden());
}

}  // namespace
}  // namespace recordstest
