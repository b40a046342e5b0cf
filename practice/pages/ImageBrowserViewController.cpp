/*
 * Shows one picture on a black page in a web view with scripting off, fitted to the screen at
 * first. A single tap closes the browser once kDoubleTapSeconds have passed; a second tap inside
 * that wait toggles between the fitted and the natural size. setup_ supplies the image markup and
 * the file path, pendingTap_ holds the single-tap timer, and setZoomed reloads the page and
 * scrolls so the tapped point lands in the middle.
 */
#include "practice/pages/ImageBrowserViewController.h"

#include <algorithm>

#include "platform/os/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

namespace {

// The picture lies in the middle of a dark page; fitted, it is scaled down to the screen, never up.
constexpr const char* kPageHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
    "html, body { margin: 0; padding: 0; background: #000; }"
    "body { display: grid; place-items: center; min-height: 100vh; }";
constexpr const char* kFitted = "img { display: block; max-width: 100vw; max-height: 100vh; }";
constexpr const char* kOwnSize = "img { display: block; max-width: none; max-height: none; }";

}  // namespace

ImageBrowserViewController::~ImageBrowserViewController() {
    // A pending single-tap timer is stopped with the controller, so it does not fire later.
    if (pendingTap_) pendingTap_->invalidate();
}

std::string ImageBrowserViewController::pageHtml(const std::string& webhtml, bool zoomed) {
    return std::string(kPageHead) + (zoomed ? kOwnSize : kFitted) + "</style></head><body>" + webhtml + "</body></html>";
}

void ImageBrowserViewController::loadView() {
    auto view = std::make_shared<ui::View>(ui::Screen::bounds());
    imgWebView_ = view->add<ui::WebView>(view->bounds());
    imgWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setView(view);
}

void ImageBrowserViewController::viewDidLoad() {
    imgWebView_->scrollView().setBounces(false);
    // One picture: nothing in it needs script.
    imgWebView_->loadHTMLString(pageHtml(setup_.webhtml, false), "", ui::WebPageForm::NoScript);
    auto weak = weakSelf<ImageBrowserViewController>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->tapped(g.locationInView(self->view().get()));
    });
    tap->numberOfTapsRequired = 1;
    tap->numberOfTouchesRequired = 1;
    // Touches still reach the web view, so the page keeps scrolling.
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(self<ui::GestureRecognizerDelegate>());
    view()->addGestureRecognizer(tap);
}

void ImageBrowserViewController::tapped(ui::Point at) {
    // A second tap before the timer fires cancels the pending close and toggles the zoom.
    if (pendingTap_) {
        pendingTap_->invalidate();
        pendingTap_.reset();
        return setZoomed(!zoomed_, at);
    }
    auto weak = weakSelf<ImageBrowserViewController>();
    pendingTap_ = os::Timer::scheduled(kDoubleTapSeconds, false, [weak](os::Timer&) {
        auto self = weak.lock();
        if (!self) return;
        self->pendingTap_.reset();
        self->dismissViewControllerAnimated(true);
    });
}

void ImageBrowserViewController::setZoomed(bool zoomed, ui::Point at) {
    zoomed_ = zoomed;
    imgWebView_->loadHTMLString(pageHtml(setup_.webhtml, zoomed), "", ui::WebPageForm::NoScript);
    ui::Point offset{0, 0};
    auto image = zoomed && !setup_.picture.empty() ? ui::Image::imageWithContentsOfFile(setup_.picture) : nullptr;
    if (image && image->pixelWidth() > 0 && image->pixelHeight() > 0) {
        // The point of the fitted picture under the finger comes to the middle of the screen.
        double w = image->pixelWidth(), h = image->pixelHeight();
        double W = imgWebView_->bounds().width(), H = imgWebView_->bounds().height();
        // s is the fitted scale. For a 2000×1000 picture in a 400×800 view, s = 0.2, and the
        // fitted picture measures 400×200, 300 below the top.
        double s = std::min({1.0, W / w, H / h});
        // A tap at (200, 400) maps to the picture point (1000, 500).
        double qx = std::clamp((at.x - (W - w * s) / 2) / s, 0.0, w), qy = std::clamp((at.y - (H - h * s) / 2) / s, 0.0, h);
        double x0 = std::max(0.0, (W - w) / 2), y0 = std::max(0.0, (H - h) / 2);
        // With x0 = y0 = 0, the offset becomes (800, 100), clamped to the scrollable range of 1600
        // by 200.
        offset = {std::clamp(x0 + qx - W / 2, 0.0, std::max(0.0, w - W)), std::clamp(y0 + qy - H / 2, 0.0, std::max(0.0, h - H))};
    }
    // When not zoomed, or when the picture is unknown, the page goes back to the top left.
    imgWebView_->scrollView().setContentOffset(offset);
}
