// The exam menu: each entry's bank check, study function, usage event, resume offer and screen.
#include <atomic>
#include <thread>

#include "bank/QBHelperUpdate.h"
#include "core/session/SessionScreens.h"
#include "platform/os/Bundle.h"
#include "platform/os/HttpClient.h"
#include "platform/ui/HUD.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/functions/ExamSettingViewControllers.h"
#include "practice/functions/FastLearnViewControllers.h"
#include "practice/functions/SimulateExamsViewController.h"
#include "practice/functions/TestBuilder.h"
#include "tests/practice/MenuFixture.h"

namespace practicetest {
namespace {

namespace t = ui::testing;

// The home screen's side of the resume point: a saved run of one module.
class TestHome : public ui::ViewController, public HomeScreen {
public:
    // Counts reads of the resume point; openMenu expects at least one when the menu appears.
    void getLastLearningRecordByUser() override { ++reads; }
    // A resume offer exists only when the module asked about is the saved one and the saved run
    // has questions.
    bool isHaveRecord(StudyFunction m) override { return savedModule == code(m) && !dict.TestsList.empty(); }
    PracticeResumeDict processingData() override { return dict; }
    void setIsUnLogon(bool) override {}
    int savedModule = 0;
    int reads = 0;
    PracticeResumeDict dict;
};

class ExamMenuTest : public MenuTest {
protected:
    // Each test gets a fresh home installed as the main interface, so the menu asks it about
    // resume points.
    void SetUp() override {
        MenuTest::SetUp();
        home = std::make_shared<TestHome>();
        app->setMainInterfaceVC(home);
    }
    // A resume point of module: a chapter test rebuilt from the bank.
    void saveRun(int module, Value mode = 1, int current = 3) {
        // Starts the server only when it isn't running, so saveRun can be called in every loop
        // pass.
        startServerOnce();
        auto reply = os::HttpClient::shared().perform(
            os::HttpRequest::get(server->apiBaseUrl() + "1.0/json/exam/quenlowcore/Chapter/Test/1012"));
        Value json = Value::parseJson(reply.body).value();
        home->savedModule = module;
        home->dict.TestsList = TestBuilder::changeJSonToTestArrayByDB(json["Body"]).value();
        home->dict.CurrentTest = current < 0 ? Questions::make() : home->dict.TestsList.at(static_cast<size_t>(current));
        home->dict.ReplyRecordDict = Value::object({{"ExamingMode", std::move(mode)}, {"ChapterName", "冠词用法"}});
        home->dict.JsonObject = json;
    }
    void startServerOnce() {
        if (!server) startServer();
    }
    std::shared_ptr<SimulateExamsViewController> openMenu() {
        auto menu = open<SimulateExamsViewController>("simulateExam");
        EXPECT_GE(home->reads, 1) << "the resume point is read as the menu appears";
        return menu;
    }
    void enter(SimulateExamsViewController& menu, const std::string& entry) {
        t::tap(*t::findByIdentifier(entry));
        // Settling lets the entry's push or alert finish before the checks.
        t::settle();
    }

    std::shared_ptr<TestHome> home;
};

// Each case sets a saved module, taps an entry and maybe answers the resume offer. It then checks
// the module written, the usage events logged and the screen on top.
TEST_F(ExamMenuTest, EachEntryWritesItsModuleAndOpensItsScreen) {
    struct Case {
        const char* entry;
        int savedModule;     // 0: no resume point
        const char* answer;  // the offer's button pressed, or nullptr when no offer is expected
        int module;
        std::vector<std::string> events;
        std::function<bool(const ui::ViewController::Ptr&)> opened;
    };
    // Builds a check that the top screen is a chapter list with the given mode code and title.
    auto chapterList = [](int mode, const char* title) {
        return [mode, title](const ui::ViewController::Ptr& vc) {
            auto list = std::dynamic_pointer_cast<ChaptListViewController>(vc);
            return list && code(list->setupForTesting().testMode) == mode && list->title() == title;
        };
    };
    // Builds a type check from a typed null pointer; decltype(kind) names the screen class to cast
    // to.
    auto is = [](auto* kind) {
        return [](const ui::ViewController::Ptr& vc) { return dynamic_cast<decltype(kind)>(vc.get()) != nullptr; };
    };
    const Case cases[] = {
        {"toChapterPratice", 0, nullptr, 1, {}, chapterList(0, "章节练习")},
        {"toChapter", 0, nullptr, 9, {"ChapterExam"}, chapterList(1, "章节测试")},
        {"toExamSetting1", 0, nullptr, 2, {"SimulationExam"}, is((ExamSetting1ViewController*)nullptr)},
        {"toFastLearning", 10, nullptr, 10, {"ChapterQuickExercises"}, is((FastLearnViewController*)nullptr)},
        {"toChapterPratice", 1, "否", 1, {}, chapterList(0, "章节练习")},
        {"toChapter", 9, "否", 9, {}, chapterList(1, "章节测试")},
        {"toExamSetting1", 2, "否", 2, {}, is((ExamSetting1ViewController*)nullptr)},
        {"toChapterPratice", 9, nullptr, 1, {}, chapterList(0, "章节练习")},
        {"toChapterPratice", 1, "是", 1, {}, is((ExammingViewController*)nullptr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " saved " + std::to_string(c.savedModule));
        // Analytics is restarted for each case so events() holds only this entry's events.
        os::Analytics::reset();
        os::Analytics::startWithAppKey("test", 0, "test");
        if (c.savedModule)
            saveRun(c.savedModule);
        else
            home->savedModule = 0;
        auto menu = openMenu();
        enter(*menu, c.entry);
        if (c.answer) {
            EXPECT_EQ(alertText(), "提示|是否要回到退出前的题目");
            pressAlert(c.answer);
        } else {
            EXPECT_EQ(t::visibleAlert(), nullptr);
        }
        // The module is written whether or not the offer was shown and whatever the answer.
        EXPECT_EQ(code(app->currentModule()), c.module);
        // In these cases, an entry that showed an offer logs no event, while the same entry
        // without an offer logs its own event.
        EXPECT_EQ(events(), c.events);
        EXPECT_TRUE(c.opened(top())) << "opened " << (top() ? top()->title() : "nothing");
    }
}

// The practice point is saved, and the chapter test is first entered with savedModule 0 so no
// offer shows. After popping back, the practice point is restored and the offer is declined. The
// list must be in practice mode, and the selected button must have moved from the chapter-test
// entry to practice.
TEST_F(ExamMenuTest, DecliningAfterTheChapterTestThenPracticeOpensThePracticeList) {
    saveRun(1);
    auto menu = openMenu();
    home->savedModule = 0;
    enter(*menu, "toChapter");
    nav->popToRootViewControllerAnimated(false);
    t::settle();
    home->savedModule = 1;
    enter(*menu, "toChapterPratice");
    pressAlert("否");
    auto list = topAs<ChaptListViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->setupForTesting().testMode, ExamMode::Practice);
    EXPECT_TRUE(menu->btnChapterPraticeForTesting()->isSelected());
    EXPECT_FALSE(menu->btnChapterForTesting()->isSelected());
}

// A resumed chapter test is checked with good and bad saved modes and current questions.
TEST_F(ExamMenuTest, AResumedRunOpensWhereItWasLeftAndAPointThatDoesNotFitOpensAtTheStart) {
    struct Case {
        const char* name;
        Value mode;
        int current;  // -1: a question in no list
        int originalMode;
        size_t opensAt;
    };
    // A mode of "0" as a string still counts as practice, while 7 and an array fall back to 0. A
    // current question in no list opens at index 0.
    const Case cases[] = {
        {"test mode", 1, 3, 1, 3},
        {"practice mode", "0", 2, 0, 2},
        {"current question in no list", 1, -1, 1, 0},
        {"mode out of range", 7, 3, 0, 0},
        {"mode of the wrong type", Value::array(), 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveRun(9, c.mode, c.current);
        auto menu = openMenu();
        enter(*menu, "toChapter");
        pressAlert("是");
        auto answering = waitForTop<ExammingViewController>();
        ASSERT_TRUE(answering);
        const auto s = handedOver(*answering);
        EXPECT_EQ(s.testPager->testArray, home->dict.TestsList);
        EXPECT_EQ(s.testPager->currentTest, home->dict.TestsList[c.opensAt]);
        EXPECT_EQ(code(s.originalMode), c.originalMode);
        // A resumed run redoes in test mode, hands over no function state and isAllow false, yet
        // the module written is still the chapter test.
        EXPECT_EQ(s.redoMode, ExamMode::Test);
        EXPECT_EQ(s.chapterName, "冠词用法");
        EXPECT_EQ(s.testsJSON, home->dict.JsonObject);
        EXPECT_EQ(s.functionState, StudyFunction::None);
        EXPECT_FALSE(s.isAllow);
        EXPECT_EQ(app->currentModule(), StudyFunction::ChapterTest);
        // The screen's overlays cover the window, the next menu's too: let them go.
        waitFor([&] { return answering->loadNumberForTesting() == 0 && !answering->isFirstHud(); });
        answering->hideStyleHud();
        t::wait(ui::HUD::kAnimation + 0.1);
    }
}

TEST_F(ExamMenuTest, WithoutAHomeScreenThereIsNoOffer) {
    // Without a home screen there is nothing to ask about resume points, so the entry opens its
    // list directly.
    app->setMainInterfaceVC(nullptr);
    auto menu = open<SimulateExamsViewController>("simulateExam");
    enter(*menu, "toChapterPratice");
    EXPECT_EQ(t::visibleAlert(), nullptr);
    EXPECT_TRUE(topAs<ChaptListViewController>());
}

TEST_F(ExamMenuTest, WithoutABankEveryEntryStartsTheDownloadAndOpensNothing) {
    fs::remove(bankPath());
    auto menu = openMenu();
    app->setCurrentModule(StudyFunction::None);
    // Going offline makes every entry's download attempt end in the network alert.
    offline();
    for (const char* entry : {"toChapterPratice", "toChapter", "toExamSetting1", "toFastLearning"}) {
        SCOPED_TRACE(entry);
        os::Analytics::reset();
        os::Analytics::startWithAppKey("test", 0, "test");
        enter(*menu, entry);
        EXPECT_NE(alertText().find("网络连接失败"), std::string::npos) << "the download flow's network alert";
        ui::AlertView::forgetAllShown();
        // The app's alert-open flag is cleared along with the alert, so the next entry can raise
        // its own.
        app->setIsAlertOpen(false);
        EXPECT_EQ(top(), menu);
        EXPECT_EQ(app->currentModule(), StudyFunction::None);
        // Of the four entries, only fast learning logs its event without a bank.
        EXPECT_EQ(events(), std::string(entry) == "toFastLearning" ? std::vector<std::string>{"ChapterQuickExercises"}
                                                                   : std::vector<std::string>{});
        EXPECT_FALSE(app->downSession().boolForKey("isHavefileName"));
        EXPECT_FALSE(app->downSession().boolForKey("isEvenMore"));
    }
}

}  // namespace
}  // namespace practicetest

namespace practicetest {
namespace {

// The download's completion block is kept in the download session. Calling it after the menu is
// gone still queries again and stores a new update list.
TEST_F(ExamMenuTest, TheDownloadsCompletionQueriesAgainWithoutTheMenu) {
    startServer();
    fs::remove(bankPath());
    {
        auto menu = openMenu();
        enter(*menu, "toExamSetting1");
        EXPECT_EQ(alertText(), "提示|" + os::Bundle::localizedString("libraryDwonMess"));
        // Entering without a bank sends one query before the alert asks to download.
        EXPECT_EQ(requestsTo("/1.0/json/query").size(), 1u);
        EXPECT_FALSE(app->downSession().boolForKey("isHavefileName"));
        ASSERT_TRUE(app->downSession().completeBlock);
        pressAlert("取消");
        env.show(std::make_shared<ui::ViewController>());  // the menu is gone
        nav.reset();
    }
    app->downSession().set("jsonObject", Value());
    auto complete = app->downSession().completeBlock;
    std::atomic<bool> done{false};
    // The completion runs on another thread, and done is atomic because the test thread's waitFor
    // reads it.
    std::thread worker([&] {
        complete(true);
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    worker.join();
    // The completion made the second query.
    EXPECT_EQ(requestsTo("/1.0/json/query").size(), 2u);
    EXPECT_TRUE(app->downSession()["jsonObject"]["update_list"].isArray());
}

}  // namespace
}  // namespace practicetest
