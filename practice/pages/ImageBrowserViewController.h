#pragma once
// The picture browser ("imageBrowser", always from the phone storyboard): one wide question
// picture in a web view over the whole screen, presented modally by the answering screen; a
// single tap anywhere closes it. The tap recognises together with the web view's own and lets
// the page have its touches.
#include <memory>
#include <string>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace ui {
class WebView;
}

class ImageBrowserViewController : public ui::ViewController, public ui::GestureRecognizerDelegate {
public:
    static constexpr const char* kIdentifier = "imageBrowser";

    // Set by the opener.
    std::string webhtml;  // the page shown

    const std::shared_ptr<ui::WebView>& imgWebView() const { return imgWebView_; }

    void loadView() override;
    void viewDidLoad() override;
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }

private:
    std::shared_ptr<ui::WebView> imgWebView_;
};
