#include "choice/IntroPages.h"

#include <string>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

std::shared_ptr<IntroPages> IntroPages::show(ui::Rect bounds, std::function<void()> onEnd) {
    auto intro = std::make_shared<IntroPages>();
    intro->onEnd_ = std::move(onEnd);
    auto sv = std::make_shared<ui::ScrollView>(bounds);
    sv->setIdentifier("introPages");
    // A page is as wide as the screen, as paging moves: narrower pages on a wide screen leave the
    // empty last page out of the finger's reach, and the introduction would never end.
    const double w = bounds.width();
    sv->setContentSize({w * kPages, bounds.height()});
    sv->setPagingEnabled(true);
    sv->showsHorizontalScrollIndicator = false;
    sv->setBounces(false);
    sv->setDelegate(intro);
    for (int i = 0; i < kPages - 1; ++i) {
        auto page = sv->add<ui::ImageView>(ui::Rect(w * i, 0, w, bounds.height()));
        page->setImage(ui::Image::imageNamed("introduce" + std::to_string(i + 1) + ".png"));
        page->setIdentifier("introduce" + std::to_string(i + 1));
    }
    auto app = QBHelper::getAppdelegate();
    if (auto window = app ? app->window() : ui::Window::keyWindow()) window->addSubview(sv);
    intro->scrollView_ = std::move(sv);
    return intro;
}

void IntroPages::scrollViewDidScroll(ui::ScrollView& sv) {
    // The empty last page has been reached.
    double w = sv.bounds().width();
    if (w > 0 && static_cast<int>(sv.contentOffset().x / w) == kPages - 1) end();
}

void IntroPages::end() {
    if (ended_) return;
    ended_ = true;
    auto& defaults = os::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "isFirstOpen");
    defaults.synchronize();
    if (auto sv = std::exchange(scrollView_, nullptr)) {
        sv->setHidden(true);
        sv->removeFromSuperview();
    }
    auto keep = shared_from_this();
    if (auto onEnd = std::exchange(onEnd_, nullptr)) onEnd();
}
