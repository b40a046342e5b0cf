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

    std::shared_ptr<ui::WebView> imgWebView;
    std::string webhtml;  // the page shown

    void loadView() override;
    void viewDidLoad() override;
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }
};
