#pragma once
// Pages answered with one radio button: single questions, groups sharing a stem, groups sharing
// options and true-or-false questions. The reply is the option's letter, right when it equals
// the question's Answer exactly.
#include "practice/pages/BaseTestHtmlViewController.h"

class ATestHtmlViewController : public BaseTestHtmlViewController {
public:
    std::string loadReplyAreaHtml(PageBuild& b) const override;
    void replyClick(const std::string& reply) override;
    void displaySelect(const std::string& reply) override;
    void displayResult() override;
    void displayExplain(bool show) override;
};

// Groups sharing one option list ("BTEST").
class BTestHtmlViewController : public ATestHtmlViewController {};

// True-or-false questions ("PDTEST").
class PDTestHtmlViewController : public ATestHtmlViewController {};
