/*
 * Once the view loads, puts a page-fitting web view below the 64-point top bar and loads sUrl into
 * it in the NoScript form.
 */
#include "home/ExamWebSiteViewController.h"

void ExamWebSiteViewController::viewDidLoad() {
    auto v = view();
    orvanWebView_ = std::make_shared<ui::WebView>(ui::Rect(0, 64, v->bounds().width(), v->bounds().height() - 64));
    orvanWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    orvanWebView_->setIdentifier("orvanWebView");
    orvanWebView_->scalesPageToFit = true;
    v->addSubview(orvanWebView_);
    orvanWebView_->loadRequest({sUrl}, ui::WebPageForm::NoScript);
}
