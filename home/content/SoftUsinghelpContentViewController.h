#pragma once
// A page of the bundle, "softUsingHelpContent": the HTML file htmlFileName of the resource folder
// (the side menu's about page "AboutSoft.html") by its file URL, as content that runs no script;
// a file that does not exist leaves the page blank. The opener sets navTitle and htmlFileName.
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class SoftUsinghelpContentViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "softUsingHelpContent";

    // Set by the opener.
    std::string htmlFileName;
    std::string navTitle;

    const std::shared_ptr<ui::WebView>& helpWebView() const { return helpWebView_; }

    void viewDidLoad() override;

private:
    std::shared_ptr<ui::WebView> helpWebView_;
};
