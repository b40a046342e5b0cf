#pragma once
// The picture browser ("imageBrowser", always from the phone storyboard): one wide question
// picture in a web view over the whole screen, presented modally by the answering screen. The
// picture first fits the screen; a double tap shows it at its own size around the point tapped,
// where it scrolls both ways, and another fits it again; a single tap anywhere closes the browser
// (once a second tap can no longer follow). The tap recognises together with the web view's own
// and lets the page have its touches.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace os {
class Timer;
}
namespace ui {
class WebView;
}

class ImageBrowserViewController : public ui::ViewController, public ui::GestureRecognizerDelegate {
public:
    static constexpr const char* kIdentifier = "imageBrowser";
    // How long a tap waits for a second one before it closes the browser.
    static constexpr double kDoubleTapSeconds = 0.3;

    // What the opener hands over.
    struct Setup {
        std::string webhtml{};            // the picture's element
        std::filesystem::path picture{};  // its file, whose size places a zoom; empty: zooms from the top left
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    ~ImageBrowserViewController() override;

    const Setup& setupForTesting() const { return setup_; }
    const std::shared_ptr<ui::WebView>& imgWebViewForTesting() const { return imgWebView_; }
    bool isZoomedForTesting() const { return zoomed_; }
    // The page shown: webhtml on a dark ground, fitted to the screen or at the picture's own size.
    static std::string pageHtml(const std::string& webhtml, bool zoomed);

    void loadView() override;
    void viewDidLoad() override;
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }

private:
    void tapped(ui::Point at);
    void setZoomed(bool zoomed, ui::Point at);

    Setup setup_;
    std::shared_ptr<ui::WebView> imgWebView_;
    std::shared_ptr<os::Timer> pendingTap_;
    bool zoomed_ = false;
};
