#pragma once
// Pages answered with check boxes. The reply is the letters of the checked boxes in page order,
// right only when it equals the question's Answer exactly. In practice mode each tap reports the
// selection so far and the confirm button the final one.
#include "practice/pages/BaseTestHtmlViewController.h"

class A3TestHtmlViewController : public BaseTestHtmlViewController {
public:
    std::string loadHiddenAnswerHtml(PageBuild& b) const override;
    std::string loadReplyAreaHtml(PageBuild& b) const override;
    void replyClick(const std::string& reply) override;
    void displaySelect(const std::string& reply) override;
    void displayResult() override;
    void displayExplain(bool show) override;
};

// Multiple-answer questions ("XTEST").
class XTestHtmlViewController : public A3TestHtmlViewController {};
