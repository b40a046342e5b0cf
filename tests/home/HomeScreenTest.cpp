/*
 * Drives the home screen, its side menu and the announcement overlay in the fixture's online
 * world. Each test shows the main screen through showMain, acts by taps, alert buttons and table
 * rows, then checks what was pushed or presented, the stored module, the analytics events and the
 * requests the reference server answered. Where a test needs exact questions, it builds its own
 * bank and resume file with the generated helpers. SetUp fixes the sample subject before every
 * test, so each test adds only the bank, sign-in and server it needs. Several steps wait for
 * global-queue work or animations first, because a tap made while an alert or notice shows lands
 * on that instead.
 */
#include <algorithm>
#include <filesystem>

#include "core/session/ScreenKit.h"
#include "home/InformViewController.h"
#include "home/content/ContentScreens.h"
#include "home/SettingViewController.h"
#include "home/content/SoftUsinghelpContentViewController.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/TestPager.h"
#include "tests/home/GeneratedBank.h"
#include "tests/home/HomeFixture.h"

namespace fs = std::filesystem;
using os::Value;
using refserver::ReplyFault;

namespace {

class HomeScreenTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // chooseSubject stores "quenlowcore" under saveAppName, and appInfo below names the same
        // EName, so the bank file name and the server paths ending in "/quenlowcore" agree.
        chooseSubject();
        app->userSession().set("appInfo", Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
    }
    // Gives "" both when nothing is on top and when the home screen itself is on top, so an empty
    // expected screen in the cases means nothing was pushed over it.
    std::string topIdentifier() const {
        auto vc = topOf(*home());
        return vc && vc != home() ? vc->storyboardIdentifier() : "";
    }
    // tapGrid only scrolls and taps; settle lets the resulting push, alert or download start
    // finish before the caller checks anything.
    void tapTag(int tag) {
        tapGrid(tag);
        ui::testing::settle();
    }
};

// Each case is a grid tag under one combination of bank present and signed in. Reading the cases
// side by side gives the gates' order. For tag 1, no bank gives no event and only the download,
// while a bank without sign-in logs ChapterCategory and prompts. So the bank gate comes before the
// event, and the event before the sign-in gate. Tag 10 signed out logs nothing, and tag 16 prompts
// even without a bank.
TEST_F(HomeScreenTest, GatesDecideWhatATagOpens) {
    struct Case {
        int tag;
        bool bank;
        bool loggedIn;
        // Compared with code(app->currentModule()) after the tap; cases that leave it at 0 expect
        // the value the loop resets to.
        int module = 0;  // stored in currentModule
        std::vector<std::string> events = {};
        bool prompt = false;         // the login prompt
        bool downloadOffer = false;  // the bank's download flow started
        std::string screen = "";     // pushed
        std::string title = "";
    };
    const Case cases[] = {
        {.tag = 1, .bank = true, .loggedIn = true, .events = {"ChapterCategory"}, .screen = "simulateExam"},
        {.tag = 1, .bank = true, .loggedIn = false, .events = {"ChapterCategory"}, .prompt = true},
        {.tag = 1, .bank = false, .loggedIn = true, .downloadOffer = true},
        {.tag = 2, .bank = true, .loggedIn = true, .module = 2, .events = {"SimulationExam"}, .screen = "examSetting1"},
        {.tag = 3, .bank = true, .loggedIn = false, .events = {"ExamGuide"}, .screen = "examGuideList"},
        {.tag = 3, .bank = false, .loggedIn = false, .downloadOffer = true},
        {.tag = 5, .bank = true, .loggedIn = false, .module = 10, .events = {"ChapterQuickExercises"}, .prompt = true},
        {.tag = 5,
         .bank = true,
         .loggedIn = true,
         .module = 10,
         .events = {"ChapterQuickExercises"},
         .screen = "fastLearnList"},
        {.tag = 6, .bank = true, .loggedIn = true, .module = 4, .events = {"MyFavorites"}, .screen = "myFavorites"},
        {.tag = 7, .bank = true, .loggedIn = false, .module = 7, .events = {"WrongRedo"}, .prompt = true},
        {.tag = 8,
         .bank = true,
         .loggedIn = true,
         .events = {"LearnRecord"},
         .screen = "mainLearningRecord",
         .title = "学习记录"},
        {.tag = 10, .bank = true, .loggedIn = false, .prompt = true},
        {.tag = 10, .bank = true, .loggedIn = true, .events = {"findTest/查找试题"}, .screen = "findTest"},
        {.tag = 13, .bank = true, .loggedIn = true, .events = {"MyNote"}, .screen = "mainNote", .title = "我的笔记"},
        {.tag = 15,
         .bank = false,
         .loggedIn = true,
         .events = {"VideoFreeList"},
         .screen = "VideoFreeListVC",
         .title = "免费视频"},
        {.tag = 16, .bank = false, .loggedIn = false, .events = {"VideoContentList"}, .prompt = true},
        {.tag = 17, .bank = false, .loggedIn = true, .events = {"EnglishDictionary"}, .screen = "englishDictionary"},
        {.tag = 18, .bank = false, .loggedIn = true, .downloadOffer = true},
        {.tag = 18, .bank = true, .loggedIn = true, .events = {"LectureTeach"}, .screen = "lectureTeach", .title = "讲义教学"},
        {.tag = 19, .bank = true, .loggedIn = true, .module = 11, .events = {"ExamYaTiView"}, .screen = "chaptList1"},
        {.tag = 19, .bank = false, .loggedIn = true, .downloadOffer = true},
        // The exam information needs neither the bank nor a sign-in.
        {.tag = 0, .bank = false, .loggedIn = false, .events = {"ExamWebSite"}, .screen = "examinfo", .title = "考试资讯"},
    };
    // Started once for every case, so a download offer can ask the update centre, which is checked
    // through answered("json/query").
    startServer();
    for (const auto& c : cases) {
        SCOPED_TRACE("tag " + std::to_string(c.tag) + (c.bank ? " bank" : " no bank") + (c.loggedIn ? " signed in" : ""));
        // Every case rebuilds its world: the bank folder is emptied and refilled only when the
        // case has a bank, the user is signed out and maybe in again, and the module is reset.
        fs::remove_all(QBHelper::dbSavePath());
        if (c.bank) installSampleBank();
        app->userSession().erase("userInfo");
        if (c.loggedIn) signedIn();
        app->setCurrentModule(StudyFunction::None);
        // The download session is replaced and isEvenMore set true, so the later check that the
        // flag is false shows the download flow cleared it.
        app->downSession() = DownSession{};
        app->downSession().set("isEvenMore", true);
        // Analytics are reset and tracking restarted per case, so events() holds only what this
        // case's showMain and tap logged, compared as an exact list.
        os::Analytics::reset();
        QBAppStatistics::startUsageTracking();
        auto h = showMain();
        ASSERT_TRUE(h);
        // Clears any alert showMain raised, so the alert check below sees only what the tap
        // raised.
        dismissAlerts();

        tapTag(c.tag);
        EXPECT_EQ(code(app->currentModule()), c.module);
        EXPECT_EQ(events(), c.events);
        std::vector<std::string> prompt = {"该功能需要登录后才能使用，请登录"};
        // True only when the one alert is the login prompt; no alert, or any extra alert, makes
        // this false.
        EXPECT_EQ(alertMessages() == prompt, c.prompt);
        auto& down = app->downSession();
        // A set completeBlock marks that the bank's download flow began.
        EXPECT_EQ(static_cast<bool>(down.completeBlock), c.downloadOffer);
        if (c.downloadOffer) {
            // When the download starts, each of these five flags must read false.
            for (const char* flag : {"isFirstOpenMain", "isEvenMore", "isHavefileName", "Main", "isUpdateDB"})
                EXPECT_FALSE(down.boolForKey(flag)) << flag;
            EXPECT_TRUE(answered("json/query")) << "the update centre is asked";
        }
        EXPECT_EQ(topIdentifier(), c.screen);
        if (!c.title.empty()) {
            // Checked only for the cases that give a title.
            EXPECT_EQ(topOf(*h)->title(), c.title);
        }
        dismissAlerts();
        // Clearing the server's records makes answered("json/query") in the next case reflect only
        // that case's tap.
        server->clearRecords();
    }

    // The login prompt's "登录" presents the sign-in screen in a navigation controller with "返回".
    installSampleBank();
    app->userSession().erase("userInfo");
    auto h = showMain();
    dismissAlerts();
    // Tag 9 is not in the table; signed out with a bank, it raises the same login prompt.
    tapTag(9);
    ui::testing::pressAlertButton("登录");
    ui::testing::settle();
    auto modal = h->currentModalViewControllerForTesting();
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->topViewController()->storyboardIdentifier(), "login");
    EXPECT_EQ(h->presentedViewController(), modal);
    // The modal's left bar button is its "返回".
    ui::testing::tap(*modal->topViewController()->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_FALSE(h->presentedViewController()) << "返回 closes it";
}

TEST_F(HomeScreenTest, ARunSavedForTheFunctionIsOfferedBeforeItsList) {
    // Two single-option questions with aids 1 and 2. paperOf makes one ATEST session with ids
    // "1,2", and each question has one record.
    std::vector<generated::Question> run = {{1, "ATEST"}, {2, "ATEST"}};
    ASSERT_TRUE(generated::writeBank(fs::path(QBHelper::dbSavePath()) / "quenlowcore.db", run));
    signedIn();
    // Saved for the pre-exam function: the reply "B" to question 1, which is its answer, an empty
    // reply to question 2, and the current question "2". The file name comes from md5 of "demo",
    // the name signedIn uses by default.
    ASSERT_TRUE(
        generated::writeResumeFile(QBHelper::lastLearningRecordSavePath(), "demo",
                                   generated::resumePoint("quenlowcore", code(StudyFunction::PreExam), generated::paperOf(run),
                                                          generated::testsRecord(run, {"B", ""}), "2")));
    auto h = showMain();
    dismissAlerts();
    ASSERT_TRUE(h->lastLearningRecordDicForTesting()) << "read as the home screen appeared";

    // Another function: its list at once.
    tapTag(6);
    // Tag 6 is a different function from the saved one, so its list opens with no offer.
    EXPECT_EQ(topIdentifier(), "myFavorites");
    ui::testing::tapBack();
    ui::testing::settle();
    // Its own function: the offer; "否" opens the list of the pre-exam questions, "是" the
    // answering screen.
    ScreenRegistry::registerScreen(ChaptListViewController::kIdentifier,
                                   [] { return std::make_shared<ChaptListViewController>(); });
    // Tag 19 is the function the resume point was saved for, so the offer comes before its list.
    tapTag(19);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"回到上次练习的试题"});
    ui::testing::pressAlertButton("否");
    ui::testing::settle();
    dismissAlerts();
    auto list = std::dynamic_pointer_cast<ChaptListViewController>(topOf(*h));
    ASSERT_TRUE(list);
    // The list opened through "否" is set up for the pre-exam questions.
    EXPECT_TRUE(list->setupForTesting().examYaTi);
    // The list's own alert comes once its load on a global queue has ended: the user closes it,
    // then leaves (a back tap while it shows would land on the alert).
    os::dispatch::waitForGlobalIdle();
    ui::testing::settle();
    dismissAlerts();
    ui::testing::tapBack();
    ui::testing::settle();
    // The offer shows again on every tap while the file stays; "是" now opens the answering screen.
    tapTag(19);
    ui::testing::pressAlertButton("是");
    ui::testing::settle();
    auto exam = std::dynamic_pointer_cast<ExammingViewController>(topOf(*h));
    ASSERT_TRUE(exam);
    // On the saved question, with the saved replies judged; not saved again when left.
    ASSERT_EQ(exam->testPager()->testArray.size(), 2u);
    EXPECT_EQ(exam->testPager()->currentTest->AllTestID.value_or(""), "2");
    EXPECT_EQ(exam->testPager()->testArray[0]->reply.value_or(""), "B");
    EXPECT_EQ(exam->testPager()->testArray[0]->state, 2) << "right";
    EXPECT_EQ(exam->setupForTesting().redoMode, ExamMode::Test);
    EXPECT_EQ(exam->setupForTesting().chapterName.value_or(""), "生成的练习");
    EXPECT_EQ(exam->setupForTesting().testsJSON["Body"]["Name"].str(), "生成的练习");
    EXPECT_FALSE(exam->setupForTesting().isAllow);

    // The file is the user's to change: a mode no screen has opens practice at the first question.
    ASSERT_TRUE(
        generated::writeResumeFile(QBHelper::lastLearningRecordSavePath(), "demo",
                                   generated::resumePoint("quenlowcore", code(StudyFunction::PreExam), generated::paperOf(run),
                                                          generated::testsRecord(run, {"B", ""}), "2", 7)));
    // Its pages loaded, the style notice closed.
    ASSERT_TRUE(waitFor([&] { return exam->loadNumberForTesting() == 0 && !exam->isFirstHud(); }, 10));
    // The style notice may be absent once the pages are loaded; when present, a tap on the dimmed
    // page must remove it before the back tap.
    if (auto layer = ui::testing::findByIdentifier("styleLayer")) {
        ui::testing::tapAt({160, 470});  // a tap on the dimmed page closes the notice
        EXPECT_FALSE(ui::testing::findByIdentifier("styleLayer"));
    }
    // Lets the HUD's animation end before the back tap.
    ui::testing::wait(ui::HUD::kAnimation + 0.1);
    ui::testing::tapBack();
    ui::testing::settle();
    dismissAlerts();
    tapTag(19);
    ui::testing::pressAlertButton("是");
    ui::testing::settle();
    exam = std::dynamic_pointer_cast<ExammingViewController>(topOf(*h));
    ASSERT_TRUE(exam);
    // The unknown mode falls back to practice, and the screen ignores the saved "2" and starts at
    // question "1".
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Practice);
    EXPECT_EQ(exam->testPager()->currentTest->AllTestID.value_or(""), "1");
}

TEST_F(HomeScreenTest, AnnouncementsShowOncePerLaunchAsText) {
    startServer();
    // With isFirstOpenMain set, showing the main screen requests the announcements. The path
    // carries the first three characters of the build version and the subject.
    app->setIsFirstOpenMain(true);
    auto h = showMain();
    ASSERT_TRUE(answered("sys/GetAnnouncement/" + os::Bundle::buildVersion().substr(0, 3) + "/quenlowcore"));
    auto overlay = h->informVCForTesting();
    ASSERT_TRUE(overlay);
    // The overlay goes straight onto the window instead of being pushed.
    EXPECT_EQ(overlay->view()->superview(), &env.window());
    EXPECT_EQ(overlay->lab_titleForTesting().text(), "题库更新通知");
    // The first of two announcements shows the confirm button; tapping it moves to the last one,
    // where the button is hidden.
    EXPECT_FALSE(overlay->btn_confirmForTesting().isHidden());
    ui::testing::tap(overlay->btn_confirmForTesting());
    EXPECT_EQ(overlay->lab_titleForTesting().text(), "考试报名提醒");
    EXPECT_TRUE(overlay->btn_confirmForTesting().isHidden());
    // The flag is cleared once the announcements show, which is why the second showMain below asks
    // nothing.
    EXPECT_FALSE(app->isFirstOpenMain());
    ui::testing::tap(*ui::testing::findByIdentifier("informClose"));
    EXPECT_FALSE(overlay->view()->superview());

    // A second home screen in the same launch asks for nothing.
    showMain();
    ui::testing::settle();
    // Still one request to the subject's announcement path after two home screens.
    EXPECT_EQ(requestsTo("/quenlowcore").size(), 1u);
}

TEST_F(HomeScreenTest, AnnouncementsOfTheWrongShapeAreSkipped) {
    struct Case {
        const char* name;
        Value body;
        std::vector<std::string> titles;
    };
    // Used both as a title and inside a text, to show markup is kept as plain text.
    const std::string hostile = "<script>alert(1)</script><img src=x onerror=\"alert(2)\">";
    // Only lists of three strings survive. In "mixed", ["a","b"] has two items, "text" is no list,
    // and ["u",1,…] has a number second, so just "t" and the markup entry remain, in order.
    const Case cases[] = {
        {"not a list", Value::object({{"x", 1}}), {}},
        {"null", Value::null(), {}},
        {"empty", Value::array(), {}},
        {"mixed",
         Value::array({Value::array({"a", "b"}), Value("text"), Value::array({"t", "x", "2014"}),
                       Value::array({"u", 1, "2014"}), Value::array({hostile, hostile + "正文", "2014"})}),
         {"t", hostile}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InformViewController::announcements(c.body).size(), c.titles.size());
        auto list = InformViewController::announcements(c.body);
        for (size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(list.at(i).at(0).str(), c.titles[i]);
    }

    // On the screen: a reply of the wrong shape shows nothing; hostile text shows as it stands.
    startServer();
    // The announcement reply comes back in the wrong shape: no overlay, and nothing is stored
    // under "Inform".
    server->setReplyFault("sys/GetAnnouncement", ReplyFault::WrongShape);
    app->setIsFirstOpenMain(true);
    auto h = showMain();
    ASSERT_TRUE(answered("/quenlowcore"));
    EXPECT_FALSE(h->informVCForTesting());
    EXPECT_FALSE(app->userSession().contains("Inform"));

    // "Inform" is set directly with one announcement, a 20000-character run plus markup, then the
    // overlay is shown by itself.
    app->userSession().set("Inform", Value::array({Value::array({hostile, std::string(20000, 'W') + hostile, "2014"})}));
    auto overlay = ScreenRegistry::instantiateAs<InformViewController>(InformViewController::kIdentifier);
    ScreenRegistry::showOverlay(overlay);
    EXPECT_EQ(overlay->lab_titleForTesting().text(), hostile);
    // With a single announcement the confirm button hides and the text scroller grows into its
    // space, while the label and box keep their fixed frames.
    EXPECT_EQ(overlay->lab_titleForTesting().frame().width(), 220) << "the label keeps its frame";
    EXPECT_TRUE(overlay->btn_confirmForTesting().isHidden()) << "one announcement: no confirm button";
    EXPECT_EQ(overlay->textScrollerForTesting().frame().height(), 284) << "the text takes the button's place";
    EXPECT_EQ(overlay->informViewForTesting().frame(), ui::Rect(20, 70, 280, 340));
}

TEST_F(HomeScreenTest, ALongAnnouncementScrollsInsideItsBox) {
    std::string lines;
    // Sixty numbered lines, far taller than the overlay's text box.
    for (int i = 1; i <= 60; ++i) lines += "第" + std::to_string(i) + "条：考试报名时间、地点与所需材料请以当地考试院的通知为准。\n";
    // A second, short announcement keeps the 下一条 button visible.
    app->userSession().set("Inform", Value::array({Value::array({"报名须知", lines, "2014"}), Value::array({"短", "一行", "2014"})}));
    auto overlay = ScreenRegistry::instantiateAs<InformViewController>(InformViewController::kIdentifier);
    ScreenRegistry::showOverlay(overlay);
    auto& scroller = overlay->textScrollerForTesting();
    auto& text = overlay->inform_textViewForTesting();
    auto& next = overlay->btn_confirmForTesting();
    // The scroller clips, and the text view is taller than the scroller, so the text scrolls
    // inside its box and does not spill over the button.
    EXPECT_TRUE(scroller.clipsToBounds());
    EXPECT_LE(scroller.frame().maxY(), next.frame().minY()) << "the text's box ends above 下一条";
    EXPECT_GE(text.frame().height(), text.layout().size.height + 16) << "every line lies inside the text view";
    EXPECT_GT(text.frame().height(), scroller.frame().height());
    EXPECT_EQ(scroller.contentSize().height, text.frame().height());

    // The user drags the text up to its last line; 下一条 still takes the tap.
    ui::testing::drag(scroller, {0, 100000});
    EXPECT_GT(scroller.contentOffset().y, 0);
    EXPECT_EQ(scroller.contentOffset().y, scroller.maximumOffset().y);
    // An empty reason means nothing covers the button at the bottom of the scrolled text.
    EXPECT_EQ(ui::testing::whyNotTappable(next), "");
    ui::testing::tap(next);
    EXPECT_EQ(overlay->lab_titleForTesting().text(), "短");
    // Moving to the short text resets the offset and shrinks the text view back to the scroller's
    // height.
    EXPECT_EQ(scroller.contentOffset().y, 0) << "the next text shows from its start";
    EXPECT_EQ(text.frame().height(), scroller.frame().height());
}

TEST_F(HomeScreenTest, FirstLoginPromptAndRandomPractice) {
    startServer();
    installSampleBank();
    // LoginCount 1 with isfirstLogin set raises the first-login alert once; its "确定" pushes
    // personalData.
    signedIn("student1", 1);
    app->setIsfirstLogin(true);
    auto h = showMain();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{os::Bundle::localizedString("firstLoginMessage")});
    EXPECT_FALSE(app->isfirstLogin());
    ui::testing::pressAlertButton("确定");
    ui::testing::settle();
    EXPECT_EQ(topIdentifier(), "personalData");
    ui::testing::tapBack();
    ui::testing::settle();

    // Random practice: 20 questions of the subject; the answering screen opens on the first of
    // them, in the home screen's mode, and keeps no resume point.
    h->setTestModeForTesting(ExamMode::Test);
    tapTag(4);
    // Twenty questions of the subject are requested.
    ASSERT_TRUE(answered("exam/GetRandomTest/quenlowcore/20"));
    auto exam = std::dynamic_pointer_cast<ExammingViewController>(topOf(*h));
    ASSERT_TRUE(exam);
    ASSERT_FALSE(exam->testPager()->testArray.empty());
    EXPECT_EQ(exam->testPager()->currentTest, exam->testPager()->testArray.front());
    EXPECT_EQ(exam->setupForTesting().originalMode, ExamMode::Test);
    EXPECT_TRUE(exam->setupForTesting().unSaveRecord);
    EXPECT_FALSE(exam->setupForTesting().isAllow);
    // Waits out the style notice plus a second, so the back tap reaches the navigation bar.
    ui::testing::wait(ExammingViewController::kStyleToastSeconds + 1);  // the style notice covers it first
    ui::testing::tapBack();
    ui::testing::settle();

    struct Case {
        const char* name;
        ReplyFault fault;
        std::string alert;
    };
    // No reply gives requestFaile. A null body and a wrong shape both give nodataMessage. In every
    // case nothing is pushed.
    const Case cases[] = {
        {"no reply", ReplyFault::NoReply, os::Bundle::localizedString("requestFaile")},
        {"a refusal", ReplyFault::NullBody, os::Bundle::localizedString("nodataMessage")},
        {"questions of the wrong shape", ReplyFault::WrongShape, os::Bundle::localizedString("nodataMessage")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so answered() sees only this tap's request.
        server->clearRecords();
        server->setReplyFault("exam/GetRandomTest", c.fault);
        tapTag(4);
        ASSERT_TRUE(answered("quenlowcore/20"));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
        EXPECT_EQ(topIdentifier(), "");
        dismissAlerts();
    }
    // Questions the bank does not have.
    fs::remove(fs::path(QBHelper::dbSavePath()) / "quenlowcore.db");
    // The bank now holds only question 9001, so the questions the server returns are missing from
    // it and the same nodataMessage shows.
    ASSERT_TRUE(generated::writeBank(fs::path(QBHelper::dbSavePath()) / "quenlowcore.db", {{9001, "ATEST"}}));
    server->clearRecords();
    tapTag(4);
    ASSERT_TRUE(answered("quenlowcore/20"));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{os::Bundle::localizedString("nodataMessage")});
}

// While the menu is open, the home screen's strip beside it only closes the menu: a tap there on
// the grid or on the menu button opens nothing.
TEST_F(HomeScreenTest, ATapBesideTheOpenMenuClosesIt) {
    auto h = showMain();
    dismissAlerts();
    auto side = app->sidePanelVC();
    ASSERT_TRUE(side);
    // x is midway between the panel's left width and the window's width. For example, a 260 left
    // width and a 320-wide window would give 290, inside the strip the open menu leaves.
    const double stripX = (ui::SidePanelController::kLeftWidth + env.window().bounds().width()) / 2;
    // One y reaches the bar holding the menu button; the rest fall over the grid.
    for (double y : {22.0 + 20, 200.0, 300.0, 400.0}) {
        SCOPED_TRACE(y);
        // The menu is opened again each round, because each tap in the strip closes it.
        ui::testing::tap(*h->navigationItem().leftBarButtonItem());
        ui::testing::settle();
        ASSERT_EQ(side->state(), ui::SidePanelController::State::LeftVisible);
        // Hit-testing first shows the touch goes to a view outside the home screen's view, so no
        // grid button or bar button can take it.
        auto hit = env.window().hitTest({stripX, y});
        ASSERT_TRUE(hit);
        EXPECT_FALSE(hit->isDescendantOfView(h->view().get())) << "the home screen takes no touch behind the menu";
        ui::testing::tapAt({stripX, y});
        ui::testing::settle();
        EXPECT_EQ(side->state(), ui::SidePanelController::State::CenterVisible);
        EXPECT_EQ(h->navigationController()->viewControllers().size(), 1u) << "nothing was opened";
        EXPECT_FALSE(h->presentedViewController());
    }
}

TEST_F(HomeScreenTest, TheSideMenuRowsHeaderAndBadge) {
    startServer();
    auto h = showMain();
    dismissAlerts();
    auto m = menu();
    ASSERT_TRUE(m);
    app->sidePanelVC()->showLeftPanelAnimated(false);
    ui::testing::settle();
    auto& table = *m->evenMoreTableViewForTesting();
    // Four sections, read as rows of texts per section.
    EXPECT_EQ(table.numberOfSections(), 4);
    EXPECT_EQ(rowTexts(table, 0), (std::vector<std::string>{"选择科目", "软件设置", "查找试题"}));
    EXPECT_EQ(rowTexts(table, 1), (std::vector<std::string>{"意见反馈", "软件分享"}));
    EXPECT_EQ(rowTexts(table, 2), std::vector<std::string>{"检查更新"});
    EXPECT_EQ(rowTexts(table, 3), std::vector<std::string>{"关于软件"});
    // Signed out, the header shows its signed-out view.
    EXPECT_FALSE(m->notLoggedinViewForTesting().isHidden());
    EXPECT_TRUE(m->hasLoggedonViewForTesting().isHidden());

    // No package known: no badge, and the update check says so.
    ui::testing::chooseRow(table, 0, 2);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该软件已是最新版本"});
    dismissAlerts();
    EXPECT_FALSE(ui::testing::cellAt(table, 0, 2)->viewWithTag(EvenMoreViewController::kBadgeTag));
    // Packages known: the badge, once, however often the table reloads.
    app->downSession().set("jsonObject", Value::object({{"update_list", Value::array({Value::object({{"id", 1}})})}}));
    table.reloadData();
    table.reloadData();
    auto cell = ui::testing::cellAt(table, 0, 2);
    EXPECT_EQ(
        ui::testing::findAll([](const ui::View& v) { return v.tag() == EvenMoreViewController::kBadgeTag; }, cell.get()).size(),
        1u);
    // An empty update list removes the badge on the next reload.
    app->downSession().set("jsonObject", Value::object({{"update_list", Value::array()}}));
    table.reloadData();
    EXPECT_FALSE(ui::testing::cellAt(table, 0, 2)->viewWithTag(EvenMoreViewController::kBadgeTag));

    // Settings open modally with "返回", in their menu form.
    ui::testing::chooseRow(table, 1, 0);
    ui::testing::settle();
    auto modal = m->currentModalViewControllerForTesting();
    ASSERT_TRUE(modal);
    auto settings = std::dynamic_pointer_cast<SettingViewController>(modal->topViewController());
    ASSERT_TRUE(settings);
    // Opened from the menu, the settings are not in their test form.
    EXPECT_FALSE(settings->isTestForTesting());
    ui::testing::tap(*settings->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_FALSE(m->currentModalViewControllerForTesting());

    // About: the bundle's page, modal with "返回", titled as the row.
    registerContentScreens();
    ui::testing::chooseRow(table, 0, 3);
    ui::testing::settle();
    ASSERT_TRUE(m->currentModalViewControllerForTesting());
    auto about = std::dynamic_pointer_cast<SoftUsinghelpContentViewController>(
        m->currentModalViewControllerForTesting()->topViewController());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->title(), "关于软件");
    EXPECT_EQ(about->htmlFileNameForTesting(), "AboutSoft.html");
    EXPECT_NE(about->helpWebViewForTesting()->page().url.find("AboutSoft.html"), std::string::npos);
    ui::testing::tap(*about->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_FALSE(m->currentModalViewControllerForTesting());

    // The search: without a bank, the download; signed out, the prompt.
    ui::testing::chooseRow(table, 2, 0);
    EXPECT_TRUE(app->downSession().completeBlock);
    ASSERT_TRUE(answered("json/query"));
    dismissAlerts();  // the download offer
    fs::create_directories(QBHelper::dbSavePath());
    // Copies without the overwrite option, which works because the folder held no bank yet.
    fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks/quenlowcore.db", fs::path(QBHelper::dbSavePath()) / "quenlowcore.db");
    ui::testing::chooseRow(table, 2, 0);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{os::Bundle::localizedString("unLogin")});
    ui::testing::pressAlertButton("登录");
    ui::testing::settle();
    auto login = std::dynamic_pointer_cast<LoginViewController>(
        m->presentedViewController()
            ? std::dynamic_pointer_cast<ui::NavigationController>(m->presentedViewController())->topViewController()
            : nullptr);
    ASSERT_TRUE(login);
    // The login screen reports back to the menu, whose didLoginSuccess is called directly below.
    EXPECT_EQ(login->delegate(), m);

    // A signed-in user: nickname ("orvan" without one) and the photo under the name or e-mail.
    login->dismissViewControllerAnimated(false);
    ui::testing::settle();
    signedIn();
    m->didLoginSuccess();
    EXPECT_TRUE(m->notLoggedinViewForTesting().isHidden());
    auto nick = std::dynamic_pointer_cast<ui::Label>(m->hasLoggedonViewForTesting().viewWithTag(EvenMoreViewController::kNickNameTag));
    ASSERT_TRUE(nick);
    EXPECT_EQ(nick->text(), "演示用户");
    // demo has no photo file, so the photo view stays empty.
    EXPECT_FALSE(m->userHeaderImageViewForTesting().image());
    // Without a photo the default head shows through, behind the photo's place.
    const auto& header = m->hasLoggedonViewForTesting().subviews();
    auto photoAt = std::find_if(header.begin(), header.end(),
                                [&](const auto& v) { return v.get() == &m->userHeaderImageViewForTesting(); });
    auto headAt = std::find_if(header.begin(), header.end(), [](const auto& v) { return v->identifier() == "defaultHead"; });
    ASSERT_TRUE(headAt != header.end() && photoAt != header.end());
    // The default head comes before the photo among the header's subviews and has the same frame,
    // so it shows until a photo is set.
    EXPECT_LT(headAt - header.begin(), photoAt - header.begin());
    EXPECT_EQ((*headAt)->frame(), m->userHeaderImageViewForTesting().frame());
    auto head = std::dynamic_pointer_cast<ui::ImageView>(*headAt);
    ASSERT_TRUE(head && head->image());
    EXPECT_EQ(head->image()->name(), "defalut_userheader");
    // With an empty nickname the header falls back to kDefaultNickName. The photo is looked up by
    // the e-mail, so one is written under that e-mail's path first.
    Value info = AccountSession::userInfo();
    info.set("NickName", "");
    info.set("Email", "demo@example.com");
    app->userSession().set("userInfo", info);
    // 16 bytes hold 2×2 pixels of four bytes each, all 90, encoded as JPEG at quality 0.8.
    auto photo = ui::Image::fromPixels(2, 2, std::vector<std::uint8_t>(16, 90))->jpegData(0.8);
    os::writeFileAtomically(*AccountSession::headPhotoPath("demo@example.com"), std::string(photo->begin(), photo->end()));
    m->didLoginSuccess();
    EXPECT_EQ(nick->text(), EvenMoreViewController::kDefaultNickName);
    EXPECT_TRUE(m->userHeaderImageViewForTesting().image());

    // Details a hostile server sent: markup is text, a huge name keeps the header's frame, a name
    // that is no text counts as none, and an e-mail that is a path names no photo.
    auto frame = nick->frame();
    const std::string hostile = "<img src=x onerror=alert(1)>" + std::string(100000, 'W');
    struct Case {
        const char* name;
        Value nickName;
        std::string shown;
    };
    // Markup with a huge run shows as kit::shownText of it, cut. An object or a list counts as no
    // nickname and shows the default.
    const Case cases[] = {{"markup and a huge text, shown cut", Value(hostile), kit::shownText(hostile)},
                          {"an object", Value::object({{"NickName", "x"}}), EvenMoreViewController::kDefaultNickName},
                          {"a list", Value::array({"x"}), EvenMoreViewController::kDefaultNickName}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.set("NickName", c.nickName);
        info.set("Email", "../demo@example.com");
        app->userSession().set("userInfo", info);
        m->didLoginSuccess();
        // viewWillAppear refreshes the header again, and the text, frame and empty photo must
        // survive both calls.
        m->viewWillAppear(false);
        EXPECT_EQ(nick->text(), c.shown);
        EXPECT_EQ(nick->frame(), frame);
        EXPECT_FALSE(m->userHeaderImageViewForTesting().image());
    }
}

}  // namespace
