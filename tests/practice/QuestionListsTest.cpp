// The question search and quick practice against the reference server.
#include <functional>
#include <utility>

#include "platform/os/HttpClient.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "practice/functions/FastLearnViewControllers.h"
#include "practice/functions/FindTestViewController.h"
#include "tests/practice/MenuFixture.h"

namespace practicetest {
namespace {

namespace t = ui::testing;

// Search and quick-practice screens driven through their toolbars, with requests checked in the
// reference server's log.
class QuestionListsTest : public MenuTest {
protected:
    // The bodies of the search requests the server kept, oldest first.
    std::vector<Value> searches() const {
        std::vector<Value> out;
        // A body that is not JSON still counts, as an empty Value, so the list's length matches
        // the number of requests.
        for (const auto& r : requestsTo("/exam/findTest")) out.push_back(Value::parseJson(r.body).value_or(Value()));
        return out;
    }
    void searchFor(FindTestViewController& vc, const std::string& keyword) {
        vc.findContentFieldForTesting()->setText(keyword);
        // Presses the field's search button, then runs the main loop so the alert or the request
        // goes out.
        vc.findContentFieldForTesting()->searchButton();
        t::pump();
    }
    // Taps the toolbar's button of that title.
    void tapTool(const QuestionListScreen& vc, const std::string& title) {
        // Taps the first button whose title matches; FAIL ends only this helper, so the caller
        // carries on.
        for (const auto& item : vc.bottomToolbar()->items())
            if (item->title() == title) return t::tap(*item);
        FAIL() << "no toolbar button " << title;
    }
    // Waits for the n-th search request's answer to be handled (an alert or new rows).
    void waitForSearch(size_t n) {
        // Counts are cumulative across the test, so callers pass the running total of search
        // requests sent so far.
        EXPECT_TRUE(waitFor([&] { return searches().size() >= n; }));
        EXPECT_TRUE(requestsDone());
    }
    void jumpTo(const std::string& entry) {
        // The ASSERTs leave only this helper, not the test, when no page-jump alert is showing.
        auto alert = t::visibleAlert();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->title(), "快速翻页");
        alert->textFieldAtIndex(0)->setText(entry);
        pressAlert("跳转");
    }
};

TEST_F(QuestionListsTest, SearchPagesThroughTheHitsAndKeepsThePageOnDisplayWhenARequestFails) {
    startServer();
    auto vc = open<FindTestViewController>("findTest");
    EXPECT_TRUE(vc->tableView()->isHidden());
    EXPECT_TRUE(vc->bottomToolbar()->isHidden());

    // An empty keyword and a one-character keyword are refused on the device before any request;
    // the two-letter "in" below passes.
    searchFor(*vc, "");
    EXPECT_EQ(alertText(), "提示|请输入关键字");
    pressAlert("OK");
    searchFor(*vc, "题");
    EXPECT_EQ(alertText(), "提示|关键字不得少于2个汉字");
    pressAlert("OK");
    EXPECT_TRUE(searches().empty());

    searchFor(*vc, "in");
    waitForSearch(1);
    // 29 hits at 20 per page (the request's PageSize) give 2 pages.
    EXPECT_EQ(vc->title(), "“in”查找到29题");
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/2页");
    EXPECT_FALSE(vc->tableView()->isHidden());
    EXPECT_EQ(vc->findTestsArrayForTesting().size(), vc->testsListForTesting().size());
    // The body carries the subject saved under "saveAppName", an empty SbjIDs and string-valued
    // page fields.
    EXPECT_EQ(
        searches()[0],
        Value::parseJson(R"({"AppEName":"quenlowcore","SbjIDs":"","Word":"in","PageIndex":"1","PageSize":"20"})").value());

    tapTool(*vc, "下一页");
    waitForSearch(2);
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "2/2页");
    EXPECT_EQ(searches()[1]["PageIndex"], Value("2"));
    auto page2 = vc->findTestsArrayForTesting();
    tapTool(*vc, "下一页");
    // On the last page "next" is refused with an alert.
    EXPECT_EQ(alertText(), "查找试题|已经是最后一页了！");
    pressAlert("OK");

    // A failed previous page: page 2 stays on display, and "next" still knows it is the last.
    server->setRawReply("exam/findTest", "busy");
    // A non-JSON reply counts as a failed request.
    tapTool(*vc, "上一页");
    waitForSearch(3);
    EXPECT_EQ(alertText(), "查找试题|请求失败，请稍后再试！");
    pressAlert("OK");
    EXPECT_EQ(vc->pageIndexForTesting(), 2);
    EXPECT_EQ(vc->findTestsArrayForTesting(), page2);
    tapTool(*vc, "下一页");
    EXPECT_EQ(alertText(), "查找试题|已经是最后一页了！");
    pressAlert("OK");

    // A new search that finds nothing keeps the keyword and page on display.
    searchFor(*vc, "zzzq");
    waitForSearch(4);
    // A search with no hits alerts and changes neither title nor page.
    EXPECT_EQ(alertText(), "查找试题|没有找到相关的试题！");
    pressAlert("OK");
    EXPECT_EQ(vc->title(), "“in”查找到29题");
    EXPECT_EQ(vc->pageIndexForTesting(), 2);
    tapTool(*vc, "上一页");
    waitForSearch(5);
    // "Previous" still pages through the earlier keyword, not the one that found nothing.
    EXPECT_EQ(searches()[4]["Word"], Value("in"));
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/2页");

    // Jumping.
    tapTool(*vc, "跳转");
    jumpTo("1");
    EXPECT_EQ(alertText(), "跳转|已经跳转到本页！");
    pressAlert("OK");
    // Zero, text, a negative number, one past the last page and a number beyond 64 bits all get
    // the range alert.
    for (const char* entry : {"0", "abc", "-1", "3", "99999999999999999999"}) {
        tapTool(*vc, "跳转");
        jumpTo(entry);
        EXPECT_EQ(alertText(), "跳转|请输入1~2之间的数字！") << entry;
        pressAlert("OK");
    }
    tapTool(*vc, "跳转");
    // " 2abc" is taken as page 2: the leading space and trailing letters are ignored.
    jumpTo(" 2abc");
    waitForSearch(6);
    EXPECT_EQ(vc->pageButtonForTesting()->title(), "2/2页");

    // A row opens the page in reading mode at that row.
    t::chooseRow(*vc->tableView(), 2);
    auto answering = waitForTop<ExammingViewController>();
    ASSERT_TRUE(answering);
    // The answering screen gets the whole page of questions and starts at the chosen row, reading
    // first with practice as the redo mode.
    const auto s = handedOver(*answering);
    EXPECT_EQ(s.testPager->testArray, vc->testsListForTesting());
    EXPECT_EQ(s.testPager->currentTest, vc->testsListForTesting()[2]);
    EXPECT_EQ(s.originalMode, ExamMode::Reading);
    EXPECT_EQ(s.redoMode, ExamMode::Practice);
    EXPECT_EQ(s.functionState, StudyFunction::Search);
    EXPECT_EQ(s.chapterName, "试题查找");
    EXPECT_TRUE(s.isFindIn);
    EXPECT_FALSE(s.isAllow);
    // A search handover carries no resume JSON.
    EXPECT_TRUE(s.testsJSON.isNone());
}

TEST_F(QuestionListsTest, SearchReplyShapesAndTheLongPress) {
    startServer();
    auto vc = open<FindTestViewController>("findTest");
    struct Case {
        const char* reply;
        std::string alert;  // empty: hits shown
        const char* title;
        const char* page;
    };
    // The message is shown as the hit count whatever its type, and the page count follows from it:
    // "x" and "-3" give one page, 35 gives 1/2 (35 over 20 per page). A Body that is null or a
    // string means no hits, and the title goes back to the screen's own with an empty page button.
    // A null reply sets nothing and lets the server answer.
    const Case cases[] = {
        {R"({"Body":null,"Message":"没有该科目"})", "查找试题|没有找到相关的试题！", "查找试题", ""},
        {R"({"Body":"x","Message":"3"})", "查找试题|没有找到相关的试题！", "查找试题", ""},
        {nullptr, "", "“in”查找到29题", "1/2页"},
        {R"({"Body":{"Sessions":[{"Type":"ATEST","ATestid":"1,2"}]},"Message":"x"})", "", "“in”查找到x题", "1/1页"},
        {R"({"Body":{"Sessions":[{"Type":"ATEST","ATestid":"1,2"}]},"Message":"-3"})", "", "“in”查找到-3题", "1/1页"},
        {R"({"Body":{"Sessions":[{"Type":"ATEST","ATestid":"1,2"}]},"Message":35})", "", "“in”查找到35题", "1/2页"},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "the server's own");
        if (c.reply) server->setRawReply("exam/findTest", c.reply);
        searchFor(*vc, "in");
        // Every case sends exactly one request, so n tracks the running total.
        waitForSearch(++n);
        if (!c.alert.empty()) {
            EXPECT_EQ(alertText(), c.alert);
            pressAlert("OK");
        }
        EXPECT_EQ(vc->title(), c.title);
        EXPECT_EQ(vc->pageButtonForTesting()->title(), c.page);
    }

    // A long press on a row offers the favourite; one that starts on no row offers nothing.
    ASSERT_FALSE(vc->findTestsArrayForTesting().empty());
    t::longPress(*t::cellAt(*vc->tableView(), 0));
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->title(), "查找试题");
    EXPECT_TRUE(sheets[0]->indexOfButtonWithTitle("收藏本题"));
    // The pressed row is kept, since the favour acts on it.
    EXPECT_EQ(vc->longPressRowForTesting(), (ui::IndexPath{0, 0}));
    t::pressActionSheetButton("取消");
    t::settle();
    // Cancelling posts no favour.
    EXPECT_TRUE(requestsTo("/favour/addfavour").empty());

    // "收藏本题" favours the pressed row's question.
    struct Favour {
        const char* reply;  // nullptr: the server is gone
        std::string alert;
    };
    // A reply with a null Body shows the no-data alert whatever its message; a non-JSON reply
    // shows the failure alert.
    const Favour favours[] = {
        {R"({"Body":false,"Message":"收藏成功"})", "收藏本题|收藏成功"},
        {R"({"Body":null,"Message":"请先登录"})", "收藏本题|暂无相关数据！"},
        {"busy", "收藏本题|请求失败，请稍后再试！"},
    };
    for (const auto& f : favours) {
        SCOPED_TRACE(f.reply);
        server->clearRecords();
        server->setRawReply("favour/addfavour", f.reply);
        t::longPress(*t::cellAt(*vc->tableView(), 1));
        t::pressActionSheetButton("收藏本题");
        EXPECT_EQ(alertText(), f.alert);
        pressAlert("OK");
        auto posted = requestsTo("/favour/addfavour");
        ASSERT_EQ(posted.size(), 1u);
        // The body names the subject, the pressed row's AID and fixed StarNum "3" and FavTypeID
        // "1".
        EXPECT_EQ(Value::parseJson(posted[0].body).value(),
                  Value::object({{"AppEName", "quenlowcore"},
                                 {"AllTestID", vc->findTestsArrayForTesting()[1]["AID"]},
                                 {"StarNum", "3"},
                                 {"FavTypeID", "1"}}));
    }
    // The table's long-press recognizer is found directly so that a press can be delivered at a
    // point on no row.
    ui::LongPressGestureRecognizer* press = nullptr;
    for (auto& g : vc->tableView()->gestureRecognizers())
        if (auto* lp = dynamic_cast<ui::LongPressGestureRecognizer*>(g.get())) press = lp;
    ASSERT_TRUE(press);
    // A press must last a full 1.0 before it starts.
    EXPECT_EQ(press->minimumPressDuration, 1.0);
    press->deliver(ui::GestureState::Began, {160, 70});  // over the search bar, above every row
    press->deliver(ui::GestureState::Ended, {160, 70});
    t::pump();
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
    // A press on no row keeps no row.
    EXPECT_FALSE(vc->longPressRowForTesting());
}

// Offline, a search, a page and a favour ask nothing of the server: the network alert shows and
// the page on display stays.
TEST_F(QuestionListsTest, OfflineTheSearchAsksNothingAndKeepsThePageOnDisplay) {
    startServer();
    auto vc = open<FindTestViewController>("findTest");
    searchFor(*vc, "in");
    waitForSearch(1);
    ASSERT_EQ(vc->pageButtonForTesting()->title(), "1/2页");
    // The app now reports no network, so every action stops before sending a request.
    app->setIsReachable(0);
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"a new search", [&] { searchFor(*vc, "of"); }},
        {"the next page", [&] { tapTool(*vc, "下一页"); }},
        {"a favour",
         [&] {
             t::longPress(*t::cellAt(*vc->tableView(), 0));
             t::pressActionSheetButton("收藏本题");
         }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        act();
        EXPECT_EQ(alertText(), "断网提示|网络连接失败，请检查您的网络设置后重试。");
        pressAlert("取消");
        // No action reached the server: still only the first search and no favour.
        EXPECT_EQ(searches().size(), 1u);
        EXPECT_TRUE(requestsTo("/favour/addfavour").empty());
        EXPECT_EQ(vc->title(), "“in”查找到29题");
        EXPECT_EQ(vc->pageButtonForTesting()->title(), "1/2页");
    }
}

TEST_F(QuestionListsTest, HostileKeywordAndNamesStayText) {
    startServer();
    auto vc = open<FindTestViewController>("findTest");
    std::string huge(1 << 20, 'w');
    // The message is markup and is shown as raw text in the title.
    server->setRawReply("exam/findTest", R"({"Body":{"Sessions":[{"Type":"ATEST","ATestid":"1"}]},"Message":"<b>1</b>"})");
    searchFor(*vc, "<script>alert(1)</script>" + huge);
    waitForSearch(1);
    // A 1 MiB keyword with markup goes into the title and the request body unchanged.
    EXPECT_EQ(vc->title(), "“<script>alert(1)</script>" + huge + "”查找到<b>1</b>题");
    EXPECT_EQ(searches()[0]["Word"], Value("<script>alert(1)</script>" + huge));
}

// Reuses the search fixture's toolbar and jump helpers on the quick-practice screens.
class QuickPracticeTest : public QuestionListsTest {
protected:
    // The chapter list of chapter id, as the tree opens it.
    std::shared_ptr<FastLearnDetailViewController> openDetail(const std::string& id, const std::string& name = "chapter") {
        auto detail = open<FastLearnDetailViewController>("fastLearnDetail", [&](FastLearnDetailViewController& vc) {
            // testsCount starts at a placeholder of 999; a loaded list replaces it with the real
            // count.
            vc.setUp({.softname = "quenlowcore", .chapterid = id, .navTitle = name, .testsCount = 999});
        });
        // Returns once the list loads or an alert shows, so failure cases get back a detail that
        // never loaded.
        waitFor([&] { return detail->isLoadedForTesting() || t::visibleAlert(); });
        return detail;
    }
    // A reply naming every question of the bank.
    Value wholeBank() {
        // A synchronous GET of up to 1000 random questions; a non-JSON reply gives an empty Value.
        auto reply = os::HttpClient::shared().perform(
            os::HttpRequest::get(server->apiBaseUrl() + "1.0/json/exam/GetRandomTest/quenlowcore/1000"));
        return Value::parseJson(reply.body).value_or(Value());
    }
};

TEST_F(QuickPracticeTest, TreeLevelsLeadToAChaptersQuestionList) {
    startServer();
    auto tree = open<FastLearnViewController>("fastLearnList");
    EXPECT_EQ(tree->title(), "快速练习");
    ASSERT_TRUE(waitFor([&] { return !tree->fastLearnTableViewForTesting()->isHidden(); }));
    EXPECT_EQ(rowTexts(*tree->fastLearnTableViewForTesting()),
              (std::vector<std::string>{"词汇与语法", "阅读理解", "翻译与写作"}));
    // Choosing a row pushes a new tree level titled after that row.
    t::chooseRow(*tree->fastLearnTableViewForTesting(), 0);
    t::settle();
    auto level2 = topAs<FastLearnViewController>();
    ASSERT_NE(level2, tree);
    EXPECT_EQ(level2->title(), "词汇与语法");
    EXPECT_EQ(tree->navigationItem().backBarButtonItem()->title(), "返回");
    t::chooseRow(*level2->fastLearnTableViewForTesting(), 1);  // 动词时态
    t::settle();
    auto level3 = topAs<FastLearnViewController>();
    EXPECT_EQ(rowTexts(*level3->fastLearnTableViewForTesting()),
              (std::vector<std::string>{"一般现在时", "完成时", "将来时", "被动语态"}));
    t::chooseRow(*level3->fastLearnTableViewForTesting(), 0);
    auto detail = waitForTop<FastLearnDetailViewController>();
    ASSERT_TRUE(detail);
    // The leaf row opens the chapter list with its chapter id and name.
    EXPECT_EQ(detail->setupForTesting().chapterid, "1021");
    EXPECT_EQ(detail->setupForTesting().navTitle, "一般现在时");
    ASSERT_TRUE(waitFor([&] { return detail->isLoadedForTesting(); }));
    EXPECT_EQ(detail->title(), "一般现在时");
    // Opening the chapter makes one request for its question list.
    EXPECT_EQ(requestsTo("/quenlowcore/Chapter/Test/1021").size(), 1u);
    EXPECT_EQ(detail->chapterTestArrayForTesting().size(), detail->testsListForTesting().size());
    EXPECT_EQ(detail->pageButtonForTesting()->title(), "1/1页");
}

TEST_F(QuickPracticeTest, PagesOfTwentyRowsAndQuestionsCutAlikeAndThePageGoesToTheAnsweringScreen) {
    startServer();
    Value whole = wholeBank();
    // Handing the whole bank back as the chapter's reply makes a list long enough for several
    // pages.
    server->setRawReply("exam/quenlowcore/Chapter/Test/1021", whole.toJson());
    auto detail = openDetail("1021", "动词");
    ASSERT_TRUE(detail->isLoadedForTesting());
    const size_t n = detail->testsListForTesting().size();
    ASSERT_GT(n, 40u) << "three pages";
    // Pages are the count rounded up by 20: 45 questions give 3.
    const auto pages = static_cast<std::int64_t>((n + 19) / 20);
    EXPECT_EQ(detail->pageButtonForTesting()->title(), "1/" + std::to_string(pages) + "页");
    // The placeholder count is replaced by the real one.
    EXPECT_EQ(detail->setupForTesting().testsCount, static_cast<std::int64_t>(n));
    auto rowsOnScreen = [&] { return detail->tableView()->numberOfRowsInSection(0); };
    EXPECT_EQ(rowsOnScreen(), 20);

    tapTool(*detail, "上一页");
    EXPECT_EQ(alertText(), "动词|已经是第一页了！");
    pressAlert("OK");
    tapTool(*detail, "下一页");
    EXPECT_EQ(detail->pageButtonForTesting()->title(), "2/" + std::to_string(pages) + "页");
    tapTool(*detail, "跳转");
    jumpTo("2");
    EXPECT_EQ(alertText(), "跳转|已经跳转到本页");
    pressAlert("OK");
    tapTool(*detail, "跳转");
    jumpTo(std::to_string(pages));
    // The last page holds the remainder: 45 questions give 45 − 20×2 = 5 rows.
    EXPECT_EQ(rowsOnScreen(), static_cast<int>(n - 20 * static_cast<size_t>(pages - 1)));
    tapTool(*detail, "下一页");
    EXPECT_EQ(alertText(), "动词|已经是最后一页了！");
    pressAlert("OK");
    tapTool(*detail, "跳转");
    jumpTo("0");
    EXPECT_EQ(alertText(), "跳转|请输入1~" + std::to_string(pages) + "之间的数字！");
    pressAlert("OK");
    EXPECT_TRUE(requestsTo("/exam/findTest").empty());
    // Paging and jumping work on the list already loaded and ask nothing more.
    EXPECT_EQ(requestsTo("/Chapter/Test/1021").size(), 1u) << "paging asks nothing";

    // The third row of page 2, with a reply cut to the page.
    tapTool(*detail, "跳转");
    jumpTo("2");
    t::chooseRow(*detail->tableView(), 2);
    auto answering = waitForTop<ExammingViewController>();
    ASSERT_TRUE(answering);
    const auto s = handedOver(*answering);
    // Page 2 is questions 20 to 39.
    std::vector<Questions::Ptr> page2(detail->testsListForTesting().begin() + 20, detail->testsListForTesting().begin() + 40);
    EXPECT_EQ(s.testPager->testArray, page2);
    EXPECT_EQ(s.testPager->currentTest, page2[2]);
    EXPECT_EQ(s.originalMode, ExamMode::Reading);
    // Unlike a search, quick practice redoes in test mode and has no study function.
    EXPECT_EQ(s.redoMode, ExamMode::Test);
    EXPECT_EQ(s.functionState, StudyFunction::None);
    EXPECT_EQ(s.chapterName, "快速学习");
    EXPECT_FALSE(s.isAllow);
    // What a resume point written after a redo rebuilds: the page, a group cut by its edge whole.
    auto rebuilt = TestBuilder::changeJSonToTestArrayByDB(s.testsJSON["Body"]).value();
    std::set<std::string> pageIds, rebuiltIds;
    for (const auto& q : page2) pageIds.insert(q->AllTest_EplID.value_or(""));
    for (const auto& q : rebuilt) rebuiltIds.insert(q->AllTest_EplID.value_or(""));
    // The rebuilt list holds every question of the page, and fewer than 30 in all; each rebuilt
    // question belongs to a group on the page, so a group cut at the page edge comes back whole.
    EXPECT_TRUE(std::includes(rebuiltIds.begin(), rebuiltIds.end(), pageIds.begin(), pageIds.end()));
    EXPECT_LT(rebuilt.size(), 30u) << "not the whole chapter";
    std::set<std::string> groups;
    for (const auto& q : page2) groups.insert(q->AllTestID.value_or(""));
    for (const auto& q : rebuilt)
        EXPECT_TRUE(groups.count(q->AllTestID.value_or(""))) << "only the page's questions and groups";
}

TEST_F(QuickPracticeTest, FailuresLeaveTheListEmptyAndTheToolbarIdle) {
    startServer();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string alert;
    };
    // A null Body and a non-JSON reply alert under the chapter title; ids missing from the bank
    // alert under the screen title; offline, only the text after '|' is fixed.
    const Case cases[] = {
        {"refused", [&] { server->setRawReply("exam/quenlowcore/Chapter/Test/1021", R"({"Body":null,"Message":"no"})"); },
         "动词|暂无相关数据！"},
        {"not JSON", [&] { server->setRawReply("exam/quenlowcore/Chapter/Test/1021", "busy"); }, "动词|请求失败，请稍后再试！"},
        {"no question in the bank",
         [&] {
             server->setRawReply("exam/quenlowcore/Chapter/Test/1021",
                                 R"({"Body":{"Sessions":[{"Type":"ATEST","ATestid":"999999"}]}})");
         },
         "快速学习|暂无相关数据！"},
        {"offline when the reply comes", [&] { app->setIsReachable(0); }, "|网络连接失败，请检查您的网络设置后重试。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->setIsReachable(1);
        c.arrange();
        auto detail = openDetail("1021", "动词");
        std::string alert = alertText();
        // Matches from '|' on, since the offline alert's title is not checked.
        EXPECT_NE(alert.find(c.alert.substr(c.alert.find('|'))), std::string::npos) << alert;
        if (c.alert[0] != '|') {
            EXPECT_EQ(alert, c.alert);
        }
        // Forgets the alerts shown so far, so the toolbar check below sees only new ones.
        ui::AlertView::forgetAllShown();
        EXPECT_FALSE(detail->isLoadedForTesting());
        EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), 0);
        // With no list loaded, every toolbar button does nothing: no alert, and the chapter list
        // stays on top.
        tapTool(*detail, "下一页");
        tapTool(*detail, "上一页");
        tapTool(*detail, "跳转");
        tapTool(*detail, "浏览");
        t::pump();
        EXPECT_EQ(t::visibleAlert(), nullptr) << "the toolbar does nothing before a list has loaded";
        EXPECT_TRUE(topAs<FastLearnDetailViewController>());
    }
}

}  // namespace
}  // namespace practicetest
