/*
 * Check-box pages: builds the confirm row and the check-box reply area, grades a reply by exact
 * string match, and calls the page's check-box scripts to show the selection, result and
 * explanation.
 */
#include "practice/pages/A3TestHtmlViewController.h"

std::string A3TestHtmlViewController::loadHiddenAnswerHtml(PageBuild& b) const {
    std::string out = BaseTestHtmlViewController::loadHiddenAnswerHtml(b);
    // The confirm button is added only in practice mode.
    if (b.in.mode == ExamMode::Practice)
        out += rowTable(
            "<TD class=\"TestContent\" align=\"center\"><input type=\"button\" id=\"btnShowAnswer\" value=\"确认\" "
            "style=\"width:95%;height:25px;\" onclick=\"saveAndDisplayAnswerClick()\" /></TD>");
    return out;
}

std::string A3TestHtmlViewController::loadReplyAreaHtml(PageBuild& b) const {
    switch (b.in.mode) {
        case ExamMode::Practice:
        case ExamMode::Test: return choiceAreaHtml(b, "checkbox", "checkboxReplyClick()");
        case ExamMode::Reading: return choiceAreaHtml(b, "checkbox", nullptr);
        // Every other mode passes no handler and false as the last argument.
        default: return choiceAreaHtml(b, "checkbox", nullptr, false);
    }
}

void A3TestHtmlViewController::replyClick(const std::string& reply) {
    replyClickBase();
    if (!currentTest_) return;
    // An empty reply means no box is checked, so the question goes back to not answered and keeps
    // no reply.
    if (reply.empty()) {
        currentTest_->state = Questions::kNotAnswered;
        currentTest_->reply.reset();
        return;
    }
    // Compared as whole strings: with Answer "AC", the reply "A" is wrong.
    currentTest_->state = currentTest_->Answer == reply ? Questions::kRight : Questions::kWrong;
    currentTest_->reply = reply;
}

void A3TestHtmlViewController::displaySelect(const std::string&) {
    // The selection comes from replyArgument, not from the string passed in.
    runScript("displayCheckboxSelect('" + replyArgument() + "')");
}

void A3TestHtmlViewController::displayResult() {
    BaseTestHtmlViewController::displayResult();
    runScript("displayCheckBoxResult('" + replyArgument() + "')");
}

void A3TestHtmlViewController::displayExplain(bool show) {
    runScript(show ? "displayCheckBoxResult()" : "dismissCheckBoxResult()");
}
