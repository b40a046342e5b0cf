/*
 * Radio-button pages: picks each mode's click handler, grades a reply against Answer, and calls
 * the page's radio scripts for selection, result and explanation.
 */
#include "practice/pages/ATestHtmlViewController.h"

#include "practice/answering/ExammingScreen.h"

std::string ATestHtmlViewController::loadReplyAreaHtml(PageBuild& b) const {
    switch (b.in.mode) {
        case ExamMode::Practice:
        // Reading shares practice's handler; only Test uses radioReplyClickForTest.
        case ExamMode::Reading: return choiceAreaHtml(b, "radio", "radioReplyClick(this)");
        case ExamMode::Test: return choiceAreaHtml(b, "radio", "radioReplyClickForTest(this)");
        default: return choiceAreaHtml(b, "radio", nullptr, false);
    }
}

void ATestHtmlViewController::replyClick(const std::string& reply) {
    replyClickBase();
    if (!currentTest_) return;
    // Unlike check boxes, no reply is treated as empty: every reply is graded and stored, and then
    // the analysis script runs.
    currentTest_->state = currentTest_->Answer == reply ? Questions::kRight : Questions::kWrong;
    currentTest_->reply = reply;
    runScript("userDisAnalysis()");
}

// The argument is ignored; the selection shown comes from replyArgument.
void ATestHtmlViewController::displaySelect(const std::string&) { runScript("displayRadioSelect('" + replyArgument() + "')"); }

void ATestHtmlViewController::displayResult() {
    BaseTestHtmlViewController::displayResult();
    runScript("displayRadioResult('" + replyArgument() + "')");
}

void ATestHtmlViewController::displayExplain(bool show) {
    // Showing or hiding the explanation also calls the matching analysis-image script.
    if (show) {
        runScript("displayRadioResult()");
        runScript("updateAnalysisImage()");
    } else {
        runScript("dismissRadioResult()");
        runScript("updateAnalysisImageR()");
    }
}
