/*
 * Builds the text-area reply row from the stored reply, escaped once for the value attribute and
 * once for the area's text, and records a non-empty reply on the current question.
 */
#include "practice/pages/JDTestHtmlViewController.h"

#include "practice/text/PageText.h"

std::string JDTestHtmlViewController::loadReplyAreaHtml(PageBuild& b) const {
    std::string reply = b.in.question.reply.value_or("");
    return rowTable("<TD class=\"TestContent\"><textarea id=\"textarea_reply\" name=\"textarea_reply\" value=\"" +
                    pagetext::escapeHtml(reply) + "\" onblur=\"getTextarea()\" cols='45' rows=\"5\" class=\"FlatInput\">" +
                    pagetext::escapeHtml(reply) + "</textarea></TD>");
}

void JDTestHtmlViewController::replyClick(const std::string& reply) {
    // An empty reply or no current question leaves the question unchanged.
    if (reply.empty() || !currentTest_) return;
    currentTest_->state = Questions::kFreeText;
    currentTest_->reply = reply;
}
