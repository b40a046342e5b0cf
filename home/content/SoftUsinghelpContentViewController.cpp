/*
 * Shows a bundled HTML file in a web view that fills the content frame; setUp must run before the
 * view loads, because the title and file name are read only there.
 */
#include "home/content/SoftUsinghelpContentViewController.h"

#include <filesystem>

#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/os/Encoding.h"

void SoftUsinghelpContentViewController::viewDidLoad() {
    auto v = view();
    setTitle(setup_.navTitle);
    helpWebView_ = v->add<ui::WebView>(kit::contentFrame(*v));
    helpWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    helpWebView_->setIdentifier("helpWebView");

    std::filesystem::path file = os::Bundle::resourcePath() / setup_.htmlFileName;
    std::error_code ec;
    if (setup_.htmlFileName.empty() || !std::filesystem::is_regular_file(file, ec)) return;
    std::string url = "file://";
    // Each path part is percent-encoded on its own, so the joining slashes stay separators.
    for (const auto& part : file.lexically_normal())
        if (part != "/") url += "/" + os::percentEncode(part.string(), os::kUrlUnreserved);
    helpWebView_->loadRequest({url}, ui::WebPageForm::NoScript);
}
