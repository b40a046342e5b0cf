/*
 * Shows two buttons that each open a site page in the registered web page screen. Each page gets
 * its own title and a URL-encoded address.
 */
#include "home/content/ExamInfoViewController.h"

#include "core/session/ScreenRegistry.h"
#include "home/content/ContentSettings.h"
#include "home/content/ExamWebSiteViewController.h"
#include "platform/os/Encoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"

void ExamInfoViewController::viewDidLoad() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
    auto weak = weakSelf<ExamInfoViewController>();
    // Adds a 240-by-50 button centred across the view's width at height y. A tap runs the given
    // member function.
    auto button = [&](double y, const char* title, const char* identifier, void (ExamInfoViewController::*action)()) {
        auto b = v->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(ui::centredX(v->bounds().width(), 240), y, 240, 50));
        b->setTitle(title);
        b->setIdentifier(identifier);
        b->addTarget(weak, ui::TouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
    };
    button(110, "资讯站", "btnExamInfoWS", &ExamInfoViewController::btnExamInfoWS);
    // The second button starts 30 points below the first one's bottom edge (110 + 50 = 160).
    button(190, "产品站", "btnProductWS", &ExamInfoViewController::btnProductWS);
}

void ExamInfoViewController::btnExamInfoWS() { open("资讯站", ContentSettings::newsSiteURL()); }

void ExamInfoViewController::btnProductWS() { open("产品站", ContentSettings::productSiteURL()); }

void ExamInfoViewController::open(const std::string& title, const std::string& address) {
    auto page = ScreenRegistry::instantiateAs<ExamWebSiteViewController>(ExamWebSiteViewController::kIdentifier);
    // If the web page screen cannot be built, the tap does nothing.
    if (!page) return;
    page->setTitle(title);
    // The address is encoded as a whole URL with os::kUrlWhole before it is handed on.
    page->setSUrl(os::percentEncode(address, os::kUrlWhole));
    ScreenRegistry::push(*this, page);
}
