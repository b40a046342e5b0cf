// A learning record restored from the records hub goes on under the study function it was saved
// under, whatever function was entered last: its answers write the resume point that function's
// entry in the exam menu offers. The real home, menu, chapter list, hub and answering screens,
// against the reference server, "demo" signed in.
#include "platform/os/PropertyList.h"
#include "platform/ui/WebView.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/answering/TestPager.h"
#include "practice/functions/ChaptListViewController.h"
#include "records/study/MainLearningRecordViewController.h"
#include "records/study/StudyRecordScreens.h"
#include "tests/home/HomeFixture.h"

namespace {

using os::Value;

class RestoredRecordFunctionTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // The real screens in place of the stand-ins.
        registerPracticeScreens();
        registerStudyRecordScreens();
        sampleSubjectSignedIn("demo", "demo1234");
        main = showMain();
        ASSERT_TRUE(main);
        dismissAlerts();
    }

    std::shared_ptr<ui::ViewController> top() const { return topOf(*main); }
    void toHome() {
        for (int i = 0; i < 8 && top() != main; ++i) {
            ui::testing::tapBack();
            ui::testing::settle();
        }
        ASSERT_EQ(top(), main);
    }
    // The exam menu from the grid's 章节练习, then one of its entries: whether it asked to go back
    // to the saved question (answered 否, which opens the entry's own screen).
    bool menuEntryOffers(const char* entry) {
        toHome();
        tapGrid(1);
        ui::testing::settle();
        ui::testing::tapIdentifier(entry);
        ui::testing::settle();
        auto messages = alertMessages();
        bool offered = messages == std::vector<std::string>{"是否要回到退出前的题目"};
        EXPECT_TRUE(offered || messages.empty()) << messages.front();
        if (offered) pressAlert("否");
        ui::testing::settle();
        return offered;
    }
    // The answering screen on top once its pages have loaded, the style notice tapped away.
    std::shared_ptr<ExammingViewController> run() {
        std::shared_ptr<ExammingViewController> exam;
        EXPECT_TRUE(waitFor([&] {
            exam = std::dynamic_pointer_cast<ExammingViewController>(top());
            return exam && exam->loadNumberForTesting() == 0 && !exam->isFirstHud();
        })) << "no run opened";
        overlaysGone();
        if (ui::testing::findByIdentifier("styleLayer")) ui::testing::tapIdentifier("styleLayer");
        ui::testing::settle();
        return exam;
    }
    // An option of the question on screen chosen in its page, which asks the screen for it.
    static void answer(ExammingViewController& exam, const std::string& option) {
        const auto& list = exam.testPager()->testArray;
        double x = 320.0 * static_cast<double>(std::find(list.begin(), list.end(), exam.testPager()->currentTest) - list.begin());
        for (const auto& page : exam.basetestVCForTesting())
            if (auto wv = page ? page->myWebView().lock() : nullptr; wv && wv->frame().x() == x) {
                ui::ScriptedWebEngine::navigate(*wv, "qbprotocol://replyclick/" + option);
                ui::testing::pump();
                return;
            }
        ADD_FAILURE() << "no page on screen";
    }
    static void overlaysGone() {
        for (int i = 0; i < 300 && ui::testing::findByKind<ui::HUD>(); ++i) ui::testing::wait(0.1);
    }
    // 学习记录 on the grid, its learning records' tab, the first record restored.
    std::shared_ptr<ExammingViewController> restoreFirstRecord() {
        toHome();
        tapGrid(8);
        ui::testing::settle();
        auto hub = std::dynamic_pointer_cast<MainLearningRecordViewController>(top());
        EXPECT_TRUE(hub) << "no records hub";
        if (!hub) return nullptr;
        ui::testing::tap(*hub->learnRecoBtnForTesting());
        ui::testing::settle();
        EXPECT_EQ(hub->recordTableViewForTesting()->numberOfRowsInSection(0), 1);
        ui::testing::chooseRow(*hub->recordTableViewForTesting(), 0);
        return run();
    }
    static std::filesystem::path recordsFile() { return learning::userFile(QBHelper::learningRecordSavePath(), "demo"); }

    std::shared_ptr<MainInterfaceViewController1> main;
};

TEST_F(RestoredRecordFunctionTest, AChapterPracticeRestoredAfterAMockExamIsOfferedByChapterPractice) {
    // A chapter practice answered and left: its learning record.
    toHome();
    tapGrid(1);
    ui::testing::settle();
    ui::testing::tapIdentifier("toChapterPratice");
    for (const char* chapter : {"词汇与语法", "名词与冠词", "冠词用法"}) {
        auto list = std::dynamic_pointer_cast<ChaptListViewController>(top());
        ASSERT_TRUE(list) << chapter;
        ASSERT_TRUE(waitFor([&] { return !rowTexts(*list->tableViewForTesting()).empty(); }));
        auto names = rowTexts(*list->tableViewForTesting());
        auto at = std::find(names.begin(), names.end(), chapter);
        ASSERT_NE(at, names.end()) << chapter;
        ui::testing::chooseRow(*list->tableViewForTesting(), static_cast<int>(at - names.begin()));
        ui::testing::settle();
    }
    auto exam = run();
    ASSERT_TRUE(exam);
    answer(*exam, "A");
    ui::testing::tapBack();
    ui::testing::settle();
    auto saved = os::PropertyList::read(recordsFile()).value_or(Value());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.at(0)["LearningRecordArr"].at(0)["CurrentModule"], Value(1)) << "kept with the record";

    // The menu's 模拟考试 entered since: the function set last.
    EXPECT_FALSE(menuEntryOffers("toExamSetting1"));

    // The record restored from the hub and answered: its resume point is chapter practice's.
    exam = restoreFirstRecord();
    ASSERT_TRUE(exam);
    answer(*exam, "B");
    EXPECT_FALSE(menuEntryOffers("toExamSetting1"));
    EXPECT_TRUE(menuEntryOffers("toChapterPratice"));
}

TEST_F(RestoredRecordFunctionTest, ARecordOpensUnderTheFunctionItKeepsOrUnderNone) {
    struct Case {
        const char* what;
        Value module;  // the record's "CurrentModule"; None: a record saved before records kept it
        bool chapterPracticeOffers, mockExamOffers;
    };
    const Case cases[] = {
        {"a mock exam's record", Value(2), false, true},
        {"a chapter practice's record", Value(1), true, false},
        {"a record without its function", Value(), false, false},
        {"a number that is no function", Value(3), false, false},
        {"beyond 32 bits, chapter practice's in its low ones", Value(4294967297LL), false, false},
        {"a function's number as text", Value("2"), false, true},
        {"a text that is no number", Value("x"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answering screen's record of a run of the sample bank's questions 5 to 7.
        Value reply = Value::object({{"ExamingMode", 0},
                                     {"ChapterName", "冠词用法"},
                                     {"SaveTime", "2014-03-02 20:15:00"},
                                     {"TestsRecord", Value::array({Value::object({{"AllTestID", "5"}, {"Reply", "A"}}),
                                                                   Value::object({{"AllTestID", "6"}, {"Reply", ""}}),
                                                                   Value::object({{"AllTestID", "7"}, {"Reply", ""}})})},
                                     {"CurrentID", "6"}});
        Value paper = Value::object(
            {{"Body", Value::object({{"ID", 1012},
                                     {"Name", "冠词用法"},
                                     {"Sessions", Value::array({Value::object({{"Type", "ATEST"}, {"ATestid", "5,6,7"}})})}})}});
        Value record = Value::object({{"ReplyRecord", reply}, {"TestsJSON", paper.toJson()}});
        if (!c.module.isNone()) record.set("CurrentModule", c.module);
        std::filesystem::create_directories(QBHelper::learningRecordSavePath());
        ASSERT_TRUE(os::PropertyList::write(
            Value::array({Value::object({{"SoftEName", "quenlowcore"}, {"LearningRecordArr", Value::array({record})}})}),
            recordsFile()));

        // Quick practice entered last, then the record restored and answered.
        toHome();
        tapGrid(5);
        ui::testing::settle();
        auto exam = restoreFirstRecord();
        ASSERT_TRUE(exam);
        answer(*exam, "C");
        EXPECT_EQ(menuEntryOffers("toChapterPratice"), c.chapterPracticeOffers);
        EXPECT_EQ(menuEntryOffers("toExamSetting1"), c.mockExamOffers);
    }
}

}  // namespace
