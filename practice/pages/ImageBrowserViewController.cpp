#include "practice/pages/ImageBrowserViewController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

void ImageBrowserViewController::loadView() {
    auto view = std::make_shared<ui::View>(ui::Screen::bounds());
    imgWebView_ = view->add<ui::WebView>(view->bounds());
    imgWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setView(view);
}

void ImageBrowserViewController::viewDidLoad() {
    imgWebView_->scrollView().bounces = false;
    // One picture: nothing in it needs script.
    imgWebView_->loadHTMLString(webhtml, "", ui::WebPageForm::NoScript);
    auto weak = weakSelf<ImageBrowserViewController>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    });
    tap->numberOfTapsRequired = 1;
    tap->numberOfTouchesRequired = 1;
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(self<ui::GestureRecognizerDelegate>());
    view()->addGestureRecognizer(tap);
}
