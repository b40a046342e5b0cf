// The answering screen's hand-in: the submission with its checks, the result overlay, and the
// answer log sent to the server in the background.
#include <algorithm>
#include <chrono>

#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "practice/answering/ExammingParts.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/ReplyLog.h"
#include "practice/answering/TestPager.h"

using os::Value;

namespace {

// The logs' delegate: a failed transfer is only worth a line in the log.
class LogReport : public SimulationExamDelegate {
public:
    // Only a None reply is logged. The success flag is not read, so nothing is retried or shown to
    // the user.
    void didReplylog(bool, const Value& json) override {
        if (json.isNone()) os::log::warning("an answer log could not be sent; it is dropped");
    }
    // Created on first call and kept for the program's life; every log client gets this same
    // delegate.
    static std::shared_ptr<LogReport> shared() {
        static auto report = std::make_shared<LogReport>();
        return report;
    }
};

}  // namespace

// Null questions count as unanswered. The mode check comes after the count: a tap (a non-null
// sender) outside test mode only gets the error feedback, while a call without a sender hands in
// from any mode. With, say, 3 of 10 unanswered, the user must confirm before the overlay opens.
// With none answered, nothing is handed in.
void ExammingViewController::markClick(ui::View* sender) {
    if (count() == 0) return;
    int unanswered = 0;
    for (const auto& q : setup_.testPager->testArray) unanswered += !q || q->state == Questions::kNotAnswered;
    if (currentMode_ != ExamMode::Test && sender) return errorFeedback();
    if (unanswered == count()) {
        kit::alert(os::Bundle::localizedString("alertTitle"), "您还没有对任何一题作答，请答题后再提交。", {"确定"});
        return;
    }
    if (unanswered == 0) {
        markExamPapers(false);
        delectLastLearningRecord();
        return;
    }
    auto weak = weakSelf<ExammingViewController>();
    kit::alert("确认", "您还有" + std::to_string(unanswered) + "题未作答，请在题卡中查看这些题目，强制交卷请按确定", {"取消"},
               {kit::AlertButton("确定", [weak] {
                   auto self = weak.lock();
                   if (!self) return;
                   // Set to false so that hiddenMoreView's toggle ends at hidden, closing the
                   // options panel whatever its state was.
                   self->isMoreViewHidden_ = false;
                   self->hiddenMoreView();
                   if (self->setup_.isAllow) self->saveToLearningRecord();
                   self->markExamPapers(false);
                   self->delectLastLearningRecord();
               })});
}

// With currentOnly false, the result overlay opens first, and outside test mode that is all. With
// true, no overlay opens and only the log is sent, in any mode. No log is sent unless some
// question is answered and userName() gives a value.
void ExammingViewController::markExamPapers(bool currentOnly) {
    if (count() == 0) return;
    if (!currentOnly) {
        testResultVC_ = ScreenRegistry::instantiateAs<TestResultViewController>(TestResultViewController::kIdentifier);
        if (testResultVC_) {
            testResultVC_->setUp({.currentMode = currentMode_,
                                  .chapterID = setup_.chapterID,
                                  .chapterPractice = setup_.chapterPractice,
                                  .delegate = self<TestResultViewDelegate>()});
            ScreenRegistry::showOverlay(testResultVC_);
        }
        if (currentMode_ != ExamMode::Test) return;
    }
    const auto& questions = setup_.testPager->testArray;
    bool anyAnswer = std::any_of(questions.begin(), questions.end(),
                                 [](const auto& q) { return q && q->state > Questions::kNotAnswered; });
    if (!anyAnswer || !userName()) return;
    // A copy of the run for the background: the main thread goes on changing the records.
    auto in = std::make_shared<replylog::Input>();
    for (const auto& q : questions)
        in->questions.push_back(
            {q->type.value_or(""), q->AllTestID.value_or(""), q->AllTest_EplID.value_or(""), q->reply.value_or(""), q->state});
    in->current = indexOfCurrentTest();
    in->currentOnly = currentOnly;
    in->functionState = setup_.functionState;
    // A reading run is logged under its redo mode: original Reading with redo Test logs Test.
    in->effectiveMode = setup_.originalMode == ExamMode::Reading ? setup_.redoMode : setup_.originalMode;
    in->chapterName = setup_.chapterName;
    in->chapterID = setup_.chapterID;
    in->startTime = examming::timeOf(startTime_, examming::kTimeFormat);
    std::string subject = SubjectHolder::current().value;
    auto weak = weakSelf<ExammingViewController>();
    // The JSON is built off the main thread from the copy. Both time stamps come from one now, so
    // they name the same instant. Sending happens back on the main thread.
    os::dispatch::globalAsync([in, subject, weak] {
        auto now = std::chrono::system_clock::now();
        std::string text = replylog::build(*in, examming::timeOf(now, examming::kTimeFormat),
                                           examming::timeOf(now, "%Y-%m-%d %H:%M"))
                               .toJson();
        os::dispatch::mainAsync([text = std::move(text), subject, weak] {
            auto client = std::make_shared<SimulationExam>();
            client->setDelegate(LogReport::shared());
            // The screen keeps the latest client, replacing any earlier one; the request is sent
            // even when the screen is gone.
            if (auto self = weak.lock()) self->examBll_ = client;
            client->replylog(subject, text);
        });
    });
}

void ExammingViewController::resultBrowseClick(TestResultViewController& overlay) {
    // Back to the first question before reading mode is entered.
    resetScrollView(0);
    if (overlay.isViewLoaded()) overlay.view()->removeFromSuperview();
    changeExamMode(ExamMode::Reading, false);
    testResultVC_ = nullptr;
}

void ExammingViewController::resultViewExitClick(TestResultViewController& overlay) {
    loadNumber_ = 0;
    // Set true so that leaving from here saves a learning record.
    setup_.isAllow = true;
    if (overlay.isViewLoaded()) overlay.view()->removeFromSuperview();
    changeExamMode(ExamMode::Reading, false);
    testResultVC_ = nullptr;
}
