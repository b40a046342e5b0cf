/*
 * Shows one guide article. On load it asks an ExamGuide client for the article keyed by the
 * entry's title. The reply arrives in didGetExamGuideContent, which either renders the article or
 * alerts.
 */
#include "home/content/ExamGuideContentViewController.h"

#include "core/net/ServerReply.h"
#include "core/session/ScreenKit.h"
#include "home/content/BankHtml.h"

void ExamGuideContentViewController::viewDidLoad() {
    auto v = view();
    contentWebView_ = v->add<ui::WebView>(kit::contentFrame(*v));
    contentWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    contentWebView_->setIdentifier("contentWebView");
    examGuideBll_ = std::make_shared<ExamGuide>();
    examGuideBll_->setDelegate(self<ExamGuideDelegate>());
    // setUp must come before the view loads, or the lookup runs with an empty title.
    examGuideBll_->getLocalExamGuideContent(setup_.rowValue["Title"].stringValue());
}

// The title is set again on each appearance from the handed-over entry.
void ExamGuideContentViewController::viewWillAppear(bool animated) { setTitle(setup_.rowValue["Title"].stringValue()); }

void ExamGuideContentViewController::didGetExamGuideContent(bool ok, const os::Value& json) {
    // A false flag means "Body" was null; the alert text then comes from kit::replyText of the
    // reply.
    if (ok) return showWebView(json);
    kit::alert("考试指南", kit::replyText(json), {"OK"});
}

void ExamGuideContentViewController::showWebView(const os::Value& json) {
    if (!json["Body"].isString()) {
        kit::alert("考试指南", "获取失败！", {"OK"});
        return;
    }
    // Doubled apostrophes are undone before loading, so the page shows the text as written.
    contentWebView_->loadHTMLString(unescapeBankHtml(json["Body"].str()), "", ui::WebPageForm::NoScript);
}
