/*
 * Loads the address set through setSUrl once, in a script-free web view that fills the content
 * frame.
 */
#include "core/session/ScreenKit.h"
#include "home/content/ExamWebSiteViewController.h"

void ExamWebSiteViewController::viewDidLoad() {
    auto v = view();
    orvanWebView_ = v->add<ui::WebView>(kit::contentFrame(*v));
    orvanWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    orvanWebView_->setIdentifier("orvanWebView");
    orvanWebView_->scalesPageToFit = true;
    // The address is read only here, so setSUrl must be called before the view loads.
    orvanWebView_->loadRequest({sUrl_}, ui::WebPageForm::NoScript);
}
