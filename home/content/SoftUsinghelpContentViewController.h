#pragma once
// A page of the bundle, "softUsingHelpContent": the HTML file htmlFileName of the resource folder
// (the side menu's about page "AboutSoft.html") by its file URL, as content that runs no script;
// a file that does not exist leaves the page blank. The opener hands over the file and the title.
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class SoftUsinghelpContentViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "softUsingHelpContent";

    struct Setup {
        std::string htmlFileName = {};
        std::string navTitle = {};
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }
    const std::string& htmlFileNameForTesting() const { return setup_.htmlFileName; }

    const std::shared_ptr<ui::WebView>& helpWebViewForTesting() const { return helpWebView_; }

    void viewDidLoad() override;

private:
    Setup setup_;
    std::shared_ptr<ui::WebView> helpWebView_;
};
