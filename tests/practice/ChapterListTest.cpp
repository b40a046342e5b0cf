// The chapter list and the mock-exam set-up against the reference server.
#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "platform/os/Encoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/functions/ExamSettingViewControllers.h"
#include "tests/practice/MenuFixture.h"

namespace practicetest {
namespace {

namespace t = ui::testing;

// Adds nothing to MenuTest; it only groups the chapter-list and mock-exam cases under one fixture
// name.
class ChapterListTest : public MenuTest {};

// Each case walks the same tree under one feature's settings: a top chapter, a sub-chapter, then a
// leaf. It checks what the answering screen is handed. Only the title, mode, function state and
// chapter-practice flag differ, so the leaf request, the 7 questions and the chapter ID must hold
// for all three features.
TEST_F(ChapterListTest, TwoLevelsDownALeafOpensItsTestWithWhatEachFeatureHandsOver) {
    startServer();
    // One row per feature, in the form openList takes it: testMode and the two flags pick the
    // feature, and the remaining fields are the expected title, the function-state code and the
    // chapter-practice flag.
    struct Case {
        int testMode;
        bool isChapterTest, isExamYaTi;
        std::string title;
        int functionState;
        bool chapterPractice;  // what the answering screen is handed
    };
    const Case cases[] = {
        {0, false, false, "章节练习", 1, true},
        {1, true, false, "章节测试", 9, false},
        {0, false, true, "考前押题", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Records are cleared for each case so requestsTo sees only this case's traffic. Without
        // this, the single request asserted for chapter 1012 would count two on the second case
        // and three on the third.
        server->clearRecords();
        auto list = openList(c.testMode, c.isChapterTest, c.isExamYaTi);
        EXPECT_EQ(list->title(), c.title);
        EXPECT_EQ(rowTexts(*list->tableViewForTesting()), (std::vector<std::string>{"词汇与语法", "阅读理解", "翻译与写作"}));
        EXPECT_EQ(t::cellAt(*list->tableViewForTesting(), 1)->detailTextLabel().text(), "共17题");
        // No request containing "Test/" may come before the leaf is tapped; the only server call
        // this walk expects is the leaf's own test.
        EXPECT_TRUE(requestsTo("Test/").empty()) << "the tree comes from the bank";

        chooseChapter("词汇与语法");
        EXPECT_EQ(top()->title(), "词汇与语法");
        EXPECT_EQ(rowTexts(*topAs<ChaptListViewController>()->tableViewForTesting()),
                  (std::vector<std::string>{"名词与冠词", "动词时态"}));
        // The list sets its own back item, so each pushed sub-list shows that title on its back
        // button.
        EXPECT_EQ(list->navigationItem().backBarButtonItem()->title(), "返回");
        chooseChapter("名词与冠词");
        // The third level is a leaf, so tapping it fetches that chapter's test instead of pushing
        // another list.
        chooseChapter("冠词用法");
        auto answering = waitForTop<ExammingViewController>();
        ASSERT_TRUE(answering);
        // Exactly one request for chapter 1012 must be made, and its fifth path segment is the
        // app's EName, the same name the bank and the server's paths use.
        auto requests = requestsTo("/Chapter/Test/1012");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].segments[4], "quenlowcore");
        const auto s = handedOver(*answering);
        ASSERT_TRUE(s.testPager);
        EXPECT_EQ(s.testPager->testArray.size(), 7u);
        // The run starts on the first of the 7 questions.
        EXPECT_EQ(s.testPager->currentTest, s.testPager->testArray.front());
        // code() turns the enums into the plain ints the case table holds, so one table checks
        // every feature.
        EXPECT_EQ(code(s.originalMode), c.testMode);
        EXPECT_EQ(code(s.functionState), c.functionState);
        EXPECT_EQ(s.chapterPractice, c.chapterPractice);
        EXPECT_EQ(s.chapterName, "冠词用法");
        EXPECT_EQ(s.chapterID, "1012");
        EXPECT_TRUE(s.isAllow);
        // testsJSON keeps the raw reply, and its Body ID is the leaf's chapter ID.
        EXPECT_EQ(s.testsJSON["Body"]["ID"], Value(1012));
        // The style notice comes once the pages have loaded and covers the window until tapped away.
        ASSERT_TRUE(waitFor([&] { return static_cast<bool>(answering->styleHudForTesting()); }));
        // Settling first lets the overlay's layer exist so the tap lands on it. Clearing the
        // overlay is needed before the next case, because it covers the window and would swallow
        // that case's taps.
        t::settle();
        t::tapIdentifier("styleLayer");
    }
}

// Each case sets up one bad outcome for leaf 1011 right before the leaf is tapped. It then expects
// an alert, and the list must stay on top.
TEST_F(ChapterListTest, FailuresOfTheTestRequest) {
    startServer();
    struct Case {
        const char* name;
        // arrange runs after the two upper levels are open, so it affects only the leaf request.
        // The tree comes from the bank, so the offline case can still walk down before
        // reachability drops.
        std::function<void()> arrange;
        std::string alert;
    };
    const Case cases[] = {
        {"refused",
         [&] { server->setRawReply("exam/quenlowcore/Chapter/Test/1011", R"({"Body":null,"Message":"该章节暂无试题"})"); },
         "提示|该章节暂无试题"},
        {"refused without a message",
         [&] { server->setRawReply("exam/quenlowcore/Chapter/Test/1011", R"({"Body":null,"Message":""})"); },
         "提示|暂无相关数据！"},
        {"not JSON", [&] { server->setRawReply("exam/quenlowcore/Chapter/Test/1011", "<html>busy</html>"); },
         "提示|暂无相关数据！"},
        {"sessions of the wrong shape",
         [&] { server->setRawReply("exam/quenlowcore/Chapter/Test/1011", R"({"Body":{"Sessions":"x"},"Message":""})"); },
         "提示|暂无相关数据！"},
        {"questions not in the bank",
         [&] {
             // The session names question 999999, which the bank lacks, so no questions can be
             // built and the server's Message "ok" becomes the alert text.
             server->setRawReply("exam/quenlowcore/Chapter/Test/1011",
                                 R"({"Body":{"Sessions":[{"Type":"ATEST","ATestid":"999999"}]},"Message":"ok"})");
         },
         "提示|ok"},
        {"offline when the reply comes", [&] { app->setIsReachable(0); }, "|网络连接失败，请检查您的网络设置后重试。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reachability is restored at the start of each case, so no case inherits the offline
        // state.
        app->setIsReachable(1);
        openList(0);
        chooseChapter("词汇与语法");
        chooseChapter("名词与冠词");
        c.arrange();
        chooseChapter("可数与不可数名词");
        std::string alert = alertText();
        EXPECT_NE(alert.find(c.alert.substr(c.alert.find('|'))), std::string::npos) << alert;
        if (c.alert[0] != '|') {
            EXPECT_EQ(alert, c.alert);
        }
        // A failed leaf request pushes nothing, so the list itself is still on top.
        EXPECT_TRUE(topAs<ChaptListViewController>()) << "nothing is pushed";
        // Shown alerts are forgotten, so the next case's alertText reads only its own alert.
        ui::AlertView::forgetAllShown();
    }
}

// The test has two halves. First the server is gone when a leaf is tapped. Then a reply arrives
// after the list has already been popped, and it must neither push the answering screen nor raise
// an alert.
TEST_F(ChapterListTest, ServerGoneGivesTheNoDataAlertAndAReplyAfterTheListLeftIsDropped) {
    startServer();
    openList(0);
    chooseChapter("阅读理解");
    // The server stops only after 阅读理解 is open; the tree is local, so only the leaf's request can
    // fail.
    server->stop();
    chooseChapter("短文理解");
    EXPECT_EQ(alertText(), "提示|暂无相关数据！");
    ui::AlertView::forgetAllShown();

    startServer();
    chooseChapter("信息匹配");
    nav->popViewControllerAnimated(false);  // the list leaves before the reply comes
    t::settle();
    // This waits until the server has recorded the request for 202, which proves the request went
    // out even though its list is gone.
    EXPECT_TRUE(waitFor([&] { return requestsTo("/Test/202").size() == 1; }));
    // Waiting for all requests to finish means the reply has been handled before the two checks
    // below run.
    EXPECT_TRUE(requestsDone());
    EXPECT_FALSE(topAs<ExammingViewController>());
    EXPECT_EQ(t::visibleAlert(), nullptr);
}

// A question kept as a favourite opens with its star filled when its chapter opens again (the
// server's test description names the user's favourites), and a second tap on the star removes it.
TEST_F(ChapterListTest, AFavouriteShowsItsStarWhenTheChapterOpensAgain) {
    // Logging in synchronously and storing userInfo and appInfo gives the favourite actions a user
    // and an EName. The server keeps favourites per user and EName, as the favourites("student1",
    // "quenlowcore") calls show.
    startServer();
    auto login = std::make_shared<AbstractService>()->doPostSynchronousRequest(
        ServerApi::apiUrl("1.0/json/User/login"), Value::object({{"UserName", "student1"}, {"Pwd", "Pass1234"}}).toJson());
    // If login fails, the whole reply is printed.
    ASSERT_TRUE(login["Body"].isObject()) << login.toJson();
    app->userSession().set("userInfo", login["Body"]);
    app->userSession().set("appInfo", Value::object({{"EName", "quenlowcore"}}));

    // The first question's page, as the screen shows it, once its pages have loaded.
    auto openChapter = [&] {
        // openChapter taps the leaf, waits for the answering screen, clears the style overlay,
        // then picks the page whose web view sits at x 0, the one on screen. It returns an empty
        // pair when nothing opens, so the caller's ASSERT_TRUE(page) stops the test.
        chooseChapter("冠词用法");
        auto answering = waitForTop<ExammingViewController>();
        EXPECT_TRUE(answering);
        if (!answering) return std::pair<std::shared_ptr<ExammingViewController>, std::shared_ptr<ui::WebView>>();
        EXPECT_TRUE(waitFor([&] { return static_cast<bool>(answering->styleHudForTesting()); }));
        t::settle();
        t::tapIdentifier("styleLayer");
        for (const auto& page : answering->basetestVCForTesting())
            if (auto wv = page ? page->myWebView().lock() : nullptr; wv && wv->frame().x() == 0) return std::pair(answering, wv);
        ADD_FAILURE() << "no page of the first question";
        return std::pair(answering, std::shared_ptr<ui::WebView>());
    };
    // The star the page's title line shows.
    auto star = [](const ui::WebView& wv) {
        // star takes the src of the first `src="` after id="fav". For `<img id="fav"
        // src="ic_t_fav_false.png">` it takes the text between src+5, just past the five
        // characters `src="`, and the next quote, giving ic_t_fav_false.png. When id="fav" is
        // missing, find from npos also gives npos, so "" comes back.
        const std::string& html = wv.page().html;
        auto at = html.find("id=\"fav\"");
        auto src = html.find("src=\"", at);
        return at == std::string::npos || src == std::string::npos ? std::string() : html.substr(src + 5, html.find('"', src + 5) - src - 5);
    };

    openList(0);
    chooseChapter("词汇与语法");
    chooseChapter("名词与冠词");
    auto [answering, page] = openChapter();
    ASSERT_TRUE(page);
    // The first question's ID is a string; the server check parses it with stoll and the cancel
    // path uses it as is.
    const std::string first = *answering->testPager()->testArray.front()->AllTestID;
    EXPECT_EQ(star(*page), "ic_t_fav_false.png");
    // Navigating to the protocol URL does what a tap on the page's star would.
    ui::ScriptedWebEngine::navigate(*page, "qbprotocol://favClick/");  // the page's ☆
    EXPECT_EQ(toast(), "收藏成功");
    // Saving happens asynchronously, so the test waits until the server's list for this user and
    // EName is exactly this one ID.
    ASSERT_TRUE(waitFor([&] { return server->favourites("student1", "quenlowcore") == std::vector<std::int64_t>{std::stoll(first)}; }));

    // Left, and opened again: the star is filled.
    t::tapBack();
    t::settle();
    ui::testing::wait(2);  // the toast's time
    // Reopening the leaf fetches the test again, and that reply now marks the question as a
    // favourite.
    std::tie(answering, page) = openChapter();
    ASSERT_TRUE(page);
    EXPECT_TRUE(answering->testPager()->testArray.front()->IsFav);
    EXPECT_EQ(star(*page), "ic_t_fav_true.png");

    // A second tap removes it.
    ui::ScriptedWebEngine::navigate(*page, "qbprotocol://favClick/");
    EXPECT_EQ(toast(), "取消收藏成功");
    EXPECT_TRUE(waitFor([&] { return server->favourites("student1", "quenlowcore").empty(); }));
    // The removal request carries the EName and the question's ID as path segments.
    EXPECT_TRUE(waitFor([&] { return requestsTo("/CancelToFavIDs/quenlowcore/" + first).size() == 1; }));
}

// Not used by any screen: the tree and the training list from the server.
struct ChapterRecorder : ChapterDelegate, CallLog {
    void didGetNavigation(bool ok, const Value& json) override { add("navigation", ok, json); }
    void didGetInscribeTraining(bool ok, const Value& json) override { add("training", ok, json); }
};

TEST_F(ChapterListTest, TheServersTreeAndTrainingList) {
    startServer();
    auto log = std::make_shared<ChapterRecorder>();
    auto client = std::make_shared<Chapter>();
    client->setDelegate(log);
    client->getNavigation("quenlowcore");
    // nextCall waits for the first logged callback, the tree.
    const auto& tree = nextCall(*log);
    EXPECT_TRUE(tree.ok);
    EXPECT_EQ(tree.json["Body"].at(0)["Name"], Value("词汇与语法"));
    client->getGetInscribeTraining("quenlowcore");
    ASSERT_TRUE(waitFor([&] { return log->calls.size() == 2; }));
    EXPECT_EQ(log->calls[1].callback, "training");
    EXPECT_FALSE(log->calls[1].ok) << "an empty list";
    EXPECT_TRUE(log->calls[1].json["Body"].isArray());
    server->stop();
    // With the server stopped, the callback still comes, with ok false and no JSON at all.
    client->getNavigation("..");
    ASSERT_TRUE(waitFor([&] { return log->calls.size() == 3; }));
    EXPECT_FALSE(log->calls[2].ok);
    EXPECT_TRUE(log->calls[2].json.isNone());
}

TEST_F(ChapterListTest, NoBankOrNoTreeAlertsAndListsNothing) {
    // The bank file is removed before the list opens, so the list alerts and its row array stays
    // empty.
    fs::remove(bankPath());
    auto list = open<ChaptListViewController>("chaptList1");
    EXPECT_EQ(alertText(), "提示|暂无相关数据！");
    EXPECT_TRUE(list->arForTableForTesting().empty());
}

// The test walks the mock exam from end to end. Step 1 picks subjects and guards against an empty
// choice. Step 2 loads styles for the checked subjects only and requires counts. Starting posts
// the subjects and counts and opens the answering screen in test mode.
TEST_F(ChapterListTest, MockExamChecksSubjectsTakesCountsAndStartsInTestMode) {
    startServer();
    auto step1 = open<ExamSetting1ViewController>("examSetting1");
    // The subject array is filled asynchronously, so its rows exist only after this wait.
    ASSERT_TRUE(waitFor([&] { return !step1->sbjArrForTesting().empty(); }));
    auto& table = *step1->mytableviewForTesting();
    auto names = rowTexts(table);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[0], "(词汇与语法)名词与冠词");
    // Every row starts checked, so the button offers to uncheck them all.
    EXPECT_EQ(step1->btnSelectForTesting()->titleForState(ui::StateNormal), "取消全选");

    // Unchecking every row turns the button; checking one again turns it back.
    for (int i = 0; i < static_cast<int>(names.size()); ++i) t::chooseRow(table, i);
    // Tapping a row toggles its check, and didDeselect counts the unchecked rows; after tapping
    // every row it equals the row count.
    EXPECT_EQ(step1->didDeselectForTesting(), static_cast<int>(names.size()));
    EXPECT_EQ(step1->btnSelectForTesting()->titleForState(ui::StateNormal), "全选");
    t::tapIdentifier("btnNext");
    // With nothing checked, btnNext alerts and stays on step 1.
    EXPECT_EQ(alertText(), "提示|您还没有选择科目，请您至少选择一项科目");
    pressAlert("确定");
    t::tapIdentifier("btnSelect");
    // btnSelect with nothing checked checks every row again, bringing the unchecked count back to
    // 0.
    EXPECT_EQ(step1->didDeselectForTesting(), 0);
    EXPECT_EQ(t::cellAt(table, 0)->accessoryType(), ui::TableViewCell::AccessoryType::Checkmark);

    // Two subjects unchecked.
    t::chooseRow(table, 1);
    t::chooseRow(table, 3);
    EXPECT_EQ(t::cellAt(table, 1)->accessoryType(), ui::TableViewCell::AccessoryType::None);
    std::vector<std::string> checked;
    for (size_t i = 0; i < step1->sbjArrForTesting().size(); ++i)
        if (i != 1 && i != 3) checked.push_back(step1->sbjArrForTesting()[i]["subjectId"].stringValue());
    std::string ids;
    // The remaining subjectIds are joined with commas in row order. If the IDs were 101 to 105,
    // unchecking rows 1 and 3 gives "101,103,105".
    for (const auto& id : checked) ids += (ids.empty() ? "" : ",") + id;

    t::tapIdentifier("btnNext");
    auto step2 = waitForTop<ExamSetting2ViewController>();
    ASSERT_TRUE(step2);
    ASSERT_TRUE(waitFor([&] { return !step2->styleListForTesting().empty(); }));
    auto styles = requestsTo("/SbjsStyle/quenlowcore/" + os::percentEncode(ids));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].segments.back(), ids) << "only the checked subjects, in row order, as one segment";

    t::tapIdentifier("btnStart");
    EXPECT_EQ(alertText(), "提示|请您设置答题数量，填写完毕后进入考试！");
    pressAlert("确定");
    // Starting without counts only alerts; nothing is posted.
    EXPECT_TRUE(requestsTo("/VirtualExam").empty());

    // Two counts typed with the keyboard up; a letter and a third digit are refused.
    auto& styleTable = *step2->mytableviewForTesting();
    // Each row's count field is the view tagged 12 in the row's content view.
    auto field0 = std::dynamic_pointer_cast<ui::TextField>(t::cellAt(styleTable, 0)->contentView().viewWithTag(12));
    ASSERT_TRUE(field0);
    t::type(*field0, "0a7");
    t::type(*field0, "5");
    // Letters are refused and a field holds at most two digits: "0a7" leaves "07", and the "5"
    // typed after it is dropped.
    EXPECT_EQ(field0->text(), "07");
    EXPECT_TRUE(ui::Keyboard::isVisible());
    auto field1 = std::dynamic_pointer_cast<ui::TextField>(t::cellAt(styleTable, 1)->contentView().viewWithTag(12));
    t::type(*field1, "2");
    t::wait(0.3);
    // 开始考试 tapped with the keyboard still up, where the user sees it above the keyboard.
    ASSERT_TRUE(ui::Keyboard::isVisible());
    t::tapIdentifier("btnStart");
    auto answering = waitForTop<ExammingViewController>();
    ASSERT_TRUE(answering);
    auto posted = requestsTo("/VirtualExam");
    ASSERT_EQ(posted.size(), 1u);
    auto body = Value::parseJson(posted[0].body).value();
    EXPECT_EQ(body["Sbjs"], Value(ids));
    EXPECT_EQ(body["AppEName"], Value("quenlowcore"));
    // KeyWord has one entry per listed style, untyped styles included, and each Value is a number:
    // "07" is posted as 7.
    ASSERT_EQ(body["KeyWord"].size(), step2->styleListForTesting().size()) << "every style, zeros too";
    EXPECT_EQ(body["KeyWord"].at(0)["Value"], Value(7));
    EXPECT_EQ(body["KeyWord"].at(1)["Value"], Value(2));
    // Each entry's Key is its style's StyleID as a string.
    EXPECT_EQ(body["KeyWord"].at(0)["Key"], Value(step2->styleListForTesting()[0]["StyleID"].stringValue()));
    const auto s = handedOver(*answering);
    // A mock exam opens in test mode, as the mock-exam function, under the chapter name 模拟考试.
    EXPECT_EQ(s.originalMode, ExamMode::Test);
    EXPECT_EQ(s.functionState, StudyFunction::MockExam);
    EXPECT_EQ(s.chapterName, "模拟考试");
    EXPECT_TRUE(s.isAllow);
    EXPECT_FALSE(s.testPager->testArray.empty());

    // Back from the answering screen, step 2 keeps its counts.
    nav->popViewControllerAnimated(false);
    t::settle();
    // Step 2 stays in the stack under the answering screen, so the typed text "07" survives the
    // pop.
    EXPECT_EQ(step2->countsForTesting()[0], "07");
}

// On the pad the count typed for each style lies at its row's right end.
TEST_F(ChapterListTest, OnThePadTheMockExamsCountsLieAtTheRowsRightEnd) {
    env.useScreen(ui::Screen::kPadSize);
    startServer();
    auto step2 = open<ExamSetting2ViewController>("examSetting2", [](ExamSetting2ViewController& vc) {
        vc.setSbjArr({Value::object({{"subjectId", 101}, {"subjectName", "x"}, {"isChecked", 1}})});
    });
    ASSERT_TRUE(waitFor([&] { return !step2->styleListForTesting().empty(); }));
    auto field =
        t::cellAt(*step2->mytableviewForTesting(), 0)->contentView().viewWithTag(ExamSetting2ViewController::kCountFieldTag);
    ASSERT_TRUE(field);
    // On the pad screen, the count field's right edge in window coordinates is at 748.
    EXPECT_EQ(field->convertRectToView(field->bounds(), nullptr).maxX(), 748);
}

TEST_F(ChapterListTest, MockExamFailures) {
    startServer();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string alert;
    };
    const Case cases[] = {
        {"refused", [&] { server->setRawReply("exam/VirtualExam", R"({"Body":null,"Message":"没有符合条件的试题"})"); },
         "模拟考试|没有符合条件的试题"},
        {"refused without a message", [&] { server->setRawReply("exam/VirtualExam", R"({"Body":null,"Message":""})"); },
         "模拟考试|暂无相关数据！"},
        {"not JSON", [&] { server->setRawReply("exam/VirtualExam", "busy"); }, "模拟考试|请求失败，请稍后再试！"},
        {"no question in the bank",
         [&] { server->setRawReply("exam/VirtualExam", R"({"Body":{"Sessions":[]},"Message":""})"); },
         "模拟考试|暂无相关数据！"},
        {"offline", [&] { app->setIsReachable(0); }, "断网提示|网络连接失败，请检查您的网络设置后重试。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->setIsReachable(1);
        const size_t asked = requestsTo("/VirtualExam").size();
        auto step2 = open<ExamSetting2ViewController>("examSetting2", [](ExamSetting2ViewController& vc) {
            vc.setSbjArr({Value::object({{"subjectId", 101}, {"subjectName", "x"}, {"isChecked", 1}})});
        });
        ASSERT_TRUE(waitFor([&] { return !step2->styleListForTesting().empty(); }));
        ASSERT_EQ(t::visibleAlert(), nullptr) << alertText();
        auto field = std::dynamic_pointer_cast<ui::TextField>(
            t::cellAt(*step2->mytableviewForTesting(), 0)->contentView().viewWithTag(12));
        // One count is typed so the missing-count alert cannot come before the failure under test.
        t::type(*field, "3");
        // arrange runs after the styles are loaded, so it affects only the VirtualExam request.
        c.arrange();
        t::tapIdentifier("btnStart");
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(requestsTo("/VirtualExam").size() > asked, app->isReachable() != 0) << "offline nothing is asked";
        // Every failure leaves step 2 on top.
        EXPECT_TRUE(topAs<ExamSetting2ViewController>());
        ui::AlertView::forgetAllShown();
    }
    // Reachability is turned back on because the offline case turned it off.
    app->setIsReachable(1);

    // Styles: no reply alerts; none listed, silence; styles that are no objects, the alert.
    const std::pair<std::string, std::string> styleCases[] = {
        {"x", "模拟考试|请求失败，请稍后再试！"},
        {R"({"Body":[],"Message":"所选科目暂无试题"})", ""},
        {R"({"Body":[1,2],"Message":""})", "模拟考试|请求失败，请稍后再试！"},
    };
    for (const auto& [reply, alert] : styleCases) {
        SCOPED_TRACE(reply);
        // The raw reply replaces the style list for subject 101, the one subject every step 2 here
        // is given.
        server->setRawReply("exam/SbjsStyle/quenlowcore/101", reply);
        auto step2 = open<ExamSetting2ViewController>("examSetting2", [](ExamSetting2ViewController& vc) {
            vc.setSbjArr({Value::object({{"subjectId", 101}, {"subjectName", "x"}, {"isChecked", 1}})});
        });
        EXPECT_TRUE(waitFor([&] { return requestsTo("/SbjsStyle/quenlowcore/101").size() > 0; }));
        if (alert.empty()) {
            // In the silent case the test waits until the reply is handled before checking that no
            // alert appeared.
            EXPECT_TRUE(requestsDone());
            EXPECT_EQ(t::visibleAlert(), nullptr);
        } else {
            EXPECT_EQ(alertText(), alert);
        }
        // None of the three replies yields any styles.
        EXPECT_TRUE(step2->styleListForTesting().empty());
        ui::AlertView::forgetAllShown();
        server->clearRecords();
    }
}

}  // namespace
}  // namespace practicetest
