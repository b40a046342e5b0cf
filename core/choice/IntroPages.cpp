/*
 * Puts the introduction's paging scroll view on the application window, or on the key window when
 * that has none, tells from its offset whether the empty last page is reached, and takes the view
 * off again.
 */
#include "core/choice/IntroPages.h"

#include <string>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

std::shared_ptr<ui::ScrollView> IntroPages::show(ui::Rect bounds, const std::shared_ptr<ui::ScrollViewDelegate>& delegate) {
    auto sv = std::make_shared<ui::ScrollView>(bounds);
    sv->setIdentifier("introPages");
    sv->setContentSize({kPageWidth * kPages, bounds.height()});
    sv->pagingEnabled = true;
    sv->showsHorizontalScrollIndicator = false;
    sv->bounces = false;
    sv->setDelegate(delegate);
    // Only kPages - 1 pictures go in, so the last 320-point page of the content stays empty.
    for (int i = 0; i < kPages - 1; ++i) {
        auto page = std::make_shared<ui::ImageView>(ui::Rect(kPageWidth * i, 0, kPageWidth, bounds.height()));
        page->setImage(ui::Image::imageNamed("introduce" + std::to_string(i + 1) + ".png"));
        page->setIdentifier("introduce" + std::to_string(i + 1));
        sv->addSubview(page);
    }
    auto window = QBHelper::getAppdelegate()->window();
    if (!window) window = ui::Window::keyWindow();
    if (window) window->addSubview(sv);
    return sv;
}

bool IntroPages::reachedLastPage(const ui::ScrollView& sv) {
    // Truncation gives the page: an offset of 960 / 320 is 3, the last page, while 900 still gives
    // 2.
    return static_cast<int>(sv.contentOffset().x / kPageWidth) == kPages - 1;
}

void IntroPages::hide(ui::ScrollView& sv) {
    sv.setHidden(true);
    sv.removeFromSuperview();
}
