/*
 * Keeps one process-wide progress overlay: showProgress replaces any held overlay, hideProgress
 * starts its animated hiding, and hudWasHidden detaches it once hiding ends.
 */
#include "core/session/Dialog.h"

std::shared_ptr<Dialog> Dialog::Instance() {
    static std::mutex m;
    static std::shared_ptr<Dialog> instance;
    std::lock_guard lock(m);
    if (!instance) instance = std::make_shared<Dialog>();
    return instance;
}

void Dialog::showProgress(ui::View& view) {
    if (hud_) hideProgress();
    hud_ = std::make_shared<ui::HUD>(view);
    view.addSubview(hud_);
    hud_->setDelegate(shared_from_this());
    hud_->show(true);
}

void Dialog::hideProgress() {
    if (hud_) hud_->hide(true);
}

void Dialog::hudWasHidden(ui::HUD& hud) {
    auto keep = hud.sharedSelf();
    hud.removeFromSuperview();
    // Only the current overlay is dropped; an older overlay that showProgress replaced leaves hud_
    // untouched.
    if (hud_.get() == &hud) hud_.reset();
}
