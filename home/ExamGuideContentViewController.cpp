/*
 * Shows one exam-guide entry. viewDidLoad builds the web view below the 64-point top bar, then an
 * ExamGuide object looks up the content for rowValue's "Title". It reports back through
 * didGetExamGuideContent, which either fills the web view or shows an alert with the server's
 * message.
 */
#include "home/ExamGuideContentViewController.h"

#include "core/net/ServerReply.h"
#include "home/BankHtml.h"
#include "platform/ui/AlertView.h"

void ExamGuideContentViewController::viewDidLoad() {
    auto v = view();
    contentWebView_ = std::make_shared<ui::WebView>(ui::Rect(0, 64, v->bounds().width(), v->bounds().height() - 64));
    contentWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    contentWebView_->setIdentifier("contentWebView");
    v->addSubview(contentWebView_);
    examGuideBll = std::make_shared<ExamGuide>();
    examGuideBll->setDelegate(self<ExamGuideDelegate>());
    examGuideBll->getLocalExamGuideContent(rowValue["Title"].stringValue());
}

void ExamGuideContentViewController::viewWillAppear(bool animated) { setTitle(rowValue["Title"].stringValue()); }

void ExamGuideContentViewController::didGetExamGuideContent(bool ok, const os::Value& json) {
    if (ok) return showWebView(json);
    std::make_shared<ui::AlertView>("考试指南", ServerReply::message(json), nullptr, "OK")->show();
}

void ExamGuideContentViewController::showWebView(const os::Value& json) {
    // A reply whose "Body" is not a string counts as a failure even when ok was reported.
    // Otherwise the unescaped HTML is loaded in the NoScript form.
    if (!json["Body"].isString()) {
        std::make_shared<ui::AlertView>("考试指南", "获取失败！", nullptr, "OK")->show();
        return;
    }
    contentWebView_->loadHTMLString(unescapeBankHtml(json["Body"].str()), "", ui::WebPageForm::NoScript);
}
