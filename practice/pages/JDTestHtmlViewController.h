#pragma once
// Pages answered in a text area (translation, fill-in). Free text is never judged: a non-empty
// text is kept as the reply with state 1; an empty one changes nothing.
#include "practice/pages/BaseTestHtmlViewController.h"

class JDTestHtmlViewController : public BaseTestHtmlViewController {
public:
    std::string loadReplyAreaHtml(PageBuild& b) const override;
    void replyClick(const std::string& reply) override;
};

// Fill-in questions ("TKTEST").
class TKTestHtmlViewController : public JDTestHtmlViewController {};
