#pragma once
// The web page screen "examWebSite": loads the address its opener set (sUrl) in a web view that
// scales pages to fit. Outside pages run no script and reach neither the app nor its page server;
// a page that cannot be loaded says so in the frame.
#include <memory>
#include <string>

#include "core/session/SessionScreens.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class ExamWebSiteViewController : public ui::ViewController, public WebSiteScreen {
public:
    static constexpr const char* kIdentifier = "examWebSite";

    // Set by the opener: the page's address.
    void setSUrl(const std::string& url) override { sUrl_ = url; }
    const std::string& sUrlForTesting() const { return sUrl_; }
    const std::shared_ptr<ui::WebView>& orvanWebViewForTesting() const { return orvanWebView_; }

    void viewDidLoad() override;

private:
    std::string sUrl_;
    std::shared_ptr<ui::WebView> orvanWebView_;
};
