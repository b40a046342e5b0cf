// Submission: the alerts, the error report from the submit button, the result overlay and the
// answer logs the reference server receives.
#include <regex>

#include "platform/os/AtomicFile.h"
#include "platform/ui/AlertView.h"
#include "tests/practice/ExammingFixture.h"

namespace practicetest {
namespace {

// The error report, until its subsystem registers the real one.
class ReportStandIn : public ui::ViewController, public ErrorReportScreen {
public:
    // Keeps the question the report was opened for, which the test compares with the pager's
    // current question.
    void setCurrentTest(const Questions::Ptr& q) override { question = q; }
    Questions::Ptr question;
};

class SubmitTest : public ExammingTest {
protected:
    void SetUp() override {
        ExammingTest::SetUp();
        ScreenRegistry::registerScreen("errorFeedback", [] { return std::make_shared<ReportStandIn>(); });
    }
    // Answers: 'r' right, 'w' wrong, 't' free text, '.' none.
    static std::vector<Questions::Ptr> answered(const std::string& answers) {
        std::vector<Questions::Ptr> out;
        int i = 0;
        for (char a : answers) {
            auto q = makeQuestion({.type = a == 't' ? "JDTEST" : "ATEST", .aid = std::to_string(++i)});
            q->AllTest_EplID = "E" + std::to_string(i);
            if (a == 'r') q->reply = "A", q->state = Questions::kRight;
            if (a == 'w') q->reply = "B", q->state = Questions::kWrong;
            if (a == 't') q->reply = "自由作答", q->state = Questions::kFreeText;
            out.push_back(q);
        }
        return out;
    }
    // The logs the server has, once n have come.
    std::vector<refserver::ReplyLog> logs(size_t n) {
        // Waits until at least n logs have arrived, then for the screen's service to have no
        // request pending, so the client has handled the reply too.
        EXPECT_TRUE(waitFor([&] { return server->replyLogs().size() >= n; })) << "expected " << n << " logs";
        // and the client has heard the answer.
        auto vc = screen();
        EXPECT_TRUE(waitFor([&] { return !vc->examBllForTesting() || !vc->examBllForTesting()->examService->httpRequest(); }));
        return server->replyLogs();
    }
    // Lets any log still under way arrive.
    void drain() {
        // Waits for global dispatch work to finish and then pumps the loop, so that a log about to
        // be sent has already arrived before the test asserts there is none.
        os::dispatch::waitForGlobalIdle();
        ui::testing::pump();
        EXPECT_TRUE(requestsDone());
    }
};

TEST_F(SubmitTest, WhatASubmissionDoes) {
    struct Case {
        const char* name;
        int mode;
        std::string answers;
        bool sender;  // the submit button, else the page's 批阅
        bool signedIn;
        const char* alert;  // "" none
        bool confirm;       // press 确定 on the confirmation
        bool report, overlay;
        // Mode 0 is practice and mode 1 is test; logItems counts the entries in ReplyLogArr.
        int logItems;  // -1: no log
    };
    // "rwt" and "r.w" each log two items: the unanswered and free-text questions add none.
    const Case cases[] = {
        {"nothing answered", 1, "...", false, true, "您还没有对任何一题作答，请答题后再提交。", false, false, false, -1},
        {"the submit button outside test mode reports an error", 0, "rw.", true, true, "", false, true, false, -1},
        {"the submit button in test mode submits", 1, "rwt", true, true, "", false, false, true, 2},
        {"a forced submission, cancelled", 1, "r..", false, true, "您还有2题未作答，请在题卡中查看这些题目，强制交卷请按确定",
         false, false, false, -1},
        {"a forced submission", 1, "r.w", false, true, "您还有1题未作答，请在题卡中查看这些题目，强制交卷请按确定", true, false,
         true, 2},
        {"a practice submission shows the result without a log", 0, "rrw", false, true, "", false, false, true, -1},
        {"signed out: the result, no log", 1, "rrw", false, false, "", false, false, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts signed out and signs in only when it needs to, with the server's
        // records cleared so logs are counted from zero.
        app->userSession().erase("userInfo");
        if (c.signedIn) signIn();
        server->clearRecords();
        auto vc = open(answered(c.answers), c.mode);
        if (c.sender)
            ui::testing::tap(*vc->btnExplainForTesting());
        else
            tapMark();
        ui::testing::settle();
        auto alert = ui::testing::visibleAlert();
        EXPECT_EQ(alert ? alert->message() : "", c.alert);
        // Cancelling presses the alert's first button.
        if (alert) ui::testing::pressAlertButton(c.confirm ? "确定" : alert->buttonTitleAtIndex(0));
        ui::testing::settle();
        auto report = std::dynamic_pointer_cast<ReportStandIn>(nav->topViewController());
        EXPECT_EQ(static_cast<bool>(report), c.report);
        if (report) {
            EXPECT_EQ(report->question, vc->testPager()->currentTest);
        }
        EXPECT_EQ(static_cast<bool>(vc->testResultVCForTesting()), c.overlay);
        if (c.logItems >= 0) {
            auto got = logs(1);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].subject, "quenlowcore");
            EXPECT_EQ(got[0].user, "student1");
            EXPECT_EQ(got[0].body["ReplyLogArr"].size(), static_cast<size_t>(c.logItems));
        } else {
            drain();
            EXPECT_TRUE(server->replyLogs().empty());
        }
        // Closes the overlay, returns to the root and forgets the alerts shown, so the next case
        // starts clean.
        if (vc->testResultVCForTesting()) ui::testing::tap(*vc->testResultVCForTesting()->btnExitForTesting());
        nav->popToRootViewControllerAnimated(false);
        ui::testing::settle();
        ui::AlertView::forgetAllShown();
    }
}

TEST_F(SubmitTest, AForcedTestLogsEveryJudgedAnswerAndCountsTheWholeRun) {
    signIn();
    // 10 questions, 7 answered: 5 right, 1 wrong, 1 free text.
    auto vc = open(answered("rrrrrwt..."), 1, 0, [](ExammingSetup& s) {
        s.functionState = StudyFunction::MockExam;
        s.chapterName = "模拟考试";
        s.isAllow = true;
    });
    fs::create_directories(laFile().parent_path());
    // A resume file is written first, so the test can see that submitting deletes it.
    os::writeFileAtomically(laFile(), "resume");
    tapMark();
    ui::testing::pressAlertButton("确定");
    ASSERT_TRUE(vc->testResultVCForTesting());
    EXPECT_EQ(vc->testResultVCForTesting()->accuracyViewForTesting()->backgroundColor().alpha(), 1)
        << "the question's text must not show through the figures";
    auto body = logs(1)[0].body;
    // RightTestNum and UserScore count the five right answers, TestNum the seven answered, and
    // Score is 10 for this ten-question run.
    EXPECT_EQ(body["RightTestNum"], Value("5"));
    EXPECT_EQ(body["Score"], Value("10"));
    EXPECT_EQ(body["TestNum"], Value("7"));
    EXPECT_EQ(body["UserScore"], Value("5"));
    EXPECT_EQ(body["TestKind"], Value(2));
    EXPECT_EQ(body["TestType"], Value("3"));
    EXPECT_EQ(body["CptID"], Value("-1"));
    EXPECT_EQ(body["GUID"], Value(""));
    EXPECT_EQ(body["ReplyDate"], body["ReplyEndTime"]);
    EXPECT_TRUE(std::regex_match(body["Caption"].str(), std::regex(R"(模拟考试\[\d{4}-\d\d-\d\d \d\d:\d\d\])")))
        << body["Caption"].str();
    EXPECT_TRUE(std::regex_match(body["ReplyStartTime"].str(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    // Six items: the free-text answer and the unanswered questions are not logged.
    ASSERT_EQ(body["ReplyLogArr"].size(), 6u);
    // Item 5 is the wrong answer to question 6, with its explanation id E6 as the ChildTableID.
    EXPECT_EQ(body["ReplyLogArr"].at(5), Value::object({{"UserScore", "0"},
                                                        {"ChildTableName", "ATEST"},
                                                        {"Score", "1"},
                                                        {"Answer", "B"},
                                                        {"IsRight", "False"},
                                                        {"ChildTableID", "E6"},
                                                        {"AllTestID", "6"}}));
    EXPECT_FALSE(fs::exists(laFile())) << "a submission deletes the resume point";
    auto list = readPlist(lrFile());
    ASSERT_EQ(list.size(), 1u) << "a forced submission saves the learning record";
}

TEST_F(SubmitTest, AWrongPracticeAnswerIsLoggedAtOnce) {
    signIn();
    // Opens at index 1, the second question; the first is already answered right.
    auto vc = open(answered("r..."), 0, 1, [](ExammingSetup& s) {
        s.functionState = StudyFunction::ChapterPractice;
        s.chapterName = "一般现在时";
        s.chapterID = "1011";
    });
    answerCurrent("A");  // right: no log
    press(true);
    // In practice mode a wrong answer sends its log at once, with only that question in it.
    answerCurrent("B");  // wrong
    auto body = logs(1)[0].body;
    EXPECT_EQ(body["Caption"], Value("一般现在时"));
    EXPECT_EQ(body["CptID"], Value("1011"));
    EXPECT_EQ(body["TestKind"], Value(1));
    EXPECT_EQ(body["TestType"], Value("1"));
    // Two right, counting the preset first question and the second; three answered; Score is 4 for
    // this four-question run.
    EXPECT_EQ(body["RightTestNum"], Value("2"));
    EXPECT_EQ(body["TestNum"], Value("3"));
    EXPECT_EQ(body["Score"], Value("4"));
    ASSERT_EQ(body["ReplyLogArr"].size(), 1u);
    EXPECT_EQ(body["ReplyLogArr"].at(0)["AllTestID"], Value("3"));
    drain();
    // Only the wrong answer was logged: nothing else arrives once the queue is drained.
    EXPECT_EQ(server->replyLogs().size(), 1u);
}

TEST_F(SubmitTest, ARunWithoutANameAndARedoneReadingRun) {
    signIn();
    // Random practice: no name, no function.
    auto vc = open(answered("w"), 1, 0, [](ExammingSetup& s) { s.unSaveRecord = true; });
    tapMark();
    auto body = logs(1)[0].body;
    EXPECT_TRUE(std::regex_match(body["Caption"].str(), std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d\])")))
        << body["Caption"].str();
    EXPECT_EQ(body["TestKind"], Value(10000));
    ui::testing::tap(*vc->testResultVCForTesting()->btnExitForTesting());

    struct Case {
        int redoMode;
        const char* testType;
    };
    // A reading run of favourites redone in test mode logs only on submission, with TestType "3";
    // redone in practice mode, the wrong answer logs at once, with TestType "1"; both have
    // TestKind 4.
    for (auto c : {Case{1, "3"}, Case{0, "1"}}) {
        SCOPED_TRACE(c.redoMode);
        server->clearRecords();
        auto reading = open(answered("rr"), 2, 0, [&](ExammingSetup& s) {
            s.redoMode = static_cast<ExamMode>(c.redoMode);
            s.functionState = StudyFunction::Favourites;
            s.chapterName = "我的收藏";
        });
        tapRedo();
        pagesLoaded();
        answerCurrent("B");
        if (c.redoMode == 1) {
            press(true);
            answerCurrent("A");
            tapMark();
        }
        auto log = logs(1)[0].body;
        EXPECT_EQ(log["TestType"], Value(c.testType));
        EXPECT_EQ(log["TestKind"], Value(4));
        if (reading->testResultVCForTesting()) ui::testing::tap(*reading->testResultVCForTesting()->btnExitForTesting());
    }
}

TEST_F(SubmitTest, AStaleBuildNeitherLoadsNorCounts) {
    auto vc = open(answered("rr."), 1);
    tapMark();
    ui::testing::pressAlertButton("确定");
    // Browse rebuilds twice, first in test mode: only the reading build may show.
    ui::testing::tap(*vc->testResultVCForTesting()->btnBrowseForTesting());
    pagesLoaded();
    // A stale build's loads are not counted, so the count returns to zero once the reading pages
    // have loaded.
    EXPECT_EQ(vc->loadNumberForTesting(), 0);
    EXPECT_FALSE(vc->isFirstHud());
    for (const auto& page : vc->basetestVCForTesting()) {
        if (page) {
            EXPECT_EQ(page->currentMode(), ExamMode::Reading);
        }
    }
    // The reading page has the 重做 button, so the build on screen is the reading one.
    EXPECT_NE(vc->myWebView1()->page().html.find("重做"), std::string::npos) << "the reading page's buttons";
}

}  // namespace
}  // namespace practicetest
