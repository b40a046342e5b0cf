// The answering screen's bar, which hides as a page scrolls up and comes back as it scrolls
// down, the options panel under it, and the notice that names a run's question style.
#include <algorithm>

#include "platform/ui/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "practice/answering/ExammingParts.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/TestPager.h"

double ExammingViewController::bottomRoom() {
    if (!isViewLoaded()) return 0;
    double h = view()->bounds().height(), top = h;
    for (const auto& b : {previousButton_, nextButton_, btnExplain_})
        if (b) top = std::min(top, b->frame().minY());
    return h - top + 4;
}

void ExammingViewController::setNavigationBarHidden() {
    auto* nav = navigationController();
    double s = statusBarHeight_;
    double h = nav ? nav->navigationBar().frame().height() : ui::NavigationBar::kHeight;
    if (isFirstEnter_) {
        isFirstEnter_ = false;
        // Our bar already stands below the status bar: its y is the resting place.
        topInset_Y_ = nav ? nav->navigationBar().frame().y() : s;
    }
    for (const auto& wv : webViews_) {
        if (!wv) continue;
        // Room below for the floating buttons, so the page's last controls can be scrolled
        // clear of them.
        wv->scrollView().setContentInset({h + s, 0, bottomRoom(), 0});
        wv->scrollView().setContentOffset({0, -ui::NavigationBar::kHeight - s});
    }
    // The pages rest at their top: the next scroll counts from there. (A page's content size is
    // known only once it has loaded, so the offset set above is not counted as seen; a browser's
    // first turn of the wheel would otherwise go by without the bar.)
    lastOffsetY_ = -ui::NavigationBar::kHeight - s;
    // Only while this screen shows the bar: a page finishing after the screen left must not
    // blacken the bar of the screen below.
    if (!nav || nav->topViewController().get() != this) return;
    auto& bar = nav->navigationBar();
    keepBarBefore(bar);
    bar.setBackgroundColor(ui::Color::blackColor());
    ui::Rect f = bar.frame();
    bar.setFrame({f.x(), topInset_Y_, f.width(), f.height()});
}

void ExammingViewController::pageScrolled(ui::ScrollView& page) {
    auto* nav = navigationController();
    if (!nav) return;
    double s = statusBarHeight_;
    double y = page.contentOffset().y, last = lastOffsetY_;
    double pageHeight = page.bounds().height(), contentHeight = page.contentSize().height;
    if (pageHeight - ui::NavigationBar::kHeight - s >= contentHeight) return;  // the page fits
    auto& bar = nav->navigationBar();
    ui::Rect f = bar.frame();
    double barY = f.y(), barH = f.height();
    if (last < y && y >= -barH - s) {
        if (barH + barY > topInset_Y_ - s) {
            barY -= y - last;
            if (barY < -barH) barY = -barH - s;
        }
    } else if (contentHeight > y + pageHeight) {
        barY = std::min(std::min(barY + (last - y), s), topInset_Y_);
    }
    bar.setFrame({f.x(), barY, f.width(), barH});
    lastOffsetY_ = y;
}

void ExammingViewController::hiddenMoreView() {
    isMoreViewHidden_ = !isMoreViewHidden_;
    bg_moreView_->setHidden(isMoreViewHidden_);
    auto* nav = navigationController();
    double barY = nav ? nav->navigationBar().frame().y() : ui::Screen::kStatusBarHeight;
    ui::Rect f = optionsView_->frame();
    optionsView_->setFrame({f.x(), barY + ui::NavigationBar::kHeight, f.width(), f.height()});
    optionsView_->setHidden(isMoreViewHidden_);
}

void ExammingViewController::hideView() {
    isMoreViewHidden_ = !isMoreViewHidden_;
    bg_moreView_->setHidden(isMoreViewHidden_);
}

void ExammingViewController::showStyle_Explain(int k) {
    if (k < 0 || k >= count()) return;
    const auto& q = setup_.testPager->testArray[static_cast<size_t>(k)];
    std::string text = q ? q->Style_Explain.value_or("") : "";
    if (std::find(style_ExplainArr_.begin(), style_ExplainArr_.end(), text) != style_ExplainArr_.end()) return;
    int first = 0, last = 0;
    for (int i = 0; i < count(); ++i) {
        const auto& other = setup_.testPager->testArray[static_cast<size_t>(i)];
        if ((other ? other->Style_Explain.value_or("") : "") != text) continue;
        if (first == 0) first = i + 1;
        last = i + 1;
    }
    std::string title = first == last ? "(" + std::to_string(last) + ")题"
                                      : "(" + std::to_string(first) + "-" + std::to_string(last) + ")题";
    style_ExplainArr_.push_back(text);
    styleHudPrompt(title, text);
}

void ExammingViewController::styleHudPrompt(const std::string& title, const std::string& details) {
    auto* window = examming::keyWindow();
    // A page that finishes loading after the screen left must not lay its notice over another one.
    if (!window || !isViewLoaded() || !view()->window()) return;
    window->endEditing(true);
    hideStyleHud();
    styleLayer_ = window->add<ui::View>(window->bounds());
    styleLayer_->setBackgroundColor(ui::Color(0, 0, 0, 0.4));
    styleLayer_->setIdentifier("styleLayer");
    auto weak = weakSelf<ExammingViewController>();
    styleLayer_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->hideStyleHud();
    }));
    styleHud_ = window->add<ui::HUD>(*window);
    styleHud_->setLook({.mode = ui::HUD::Mode::Text,
                        .detailsLabelText = title + "\n\n" + details,
                        .detailsLabelFont = ui::Font::systemFontOfSize(20),
                        .labelAlignment = ui::TextAlignment::Left,
                        .detailsLabelAlignment = ui::TextAlignment::Left,
                        .detailsLabelLines = 0,
                        .margin = 15,
                        .yOffset = 0});
    styleHud_->setRemoveFromSuperViewOnHide(true);
    std::weak_ptr<ui::HUD> weakHud = styleHud_;
    styleHud_->setCompletionBlock([weak, weakHud] {
        auto self = weak.lock();
        if (!self || self->styleHud_ != weakHud.lock()) return;
        if (self->styleLayer_) self->styleLayer_->removeFromSuperview();
        self->styleLayer_ = nullptr;
        self->styleHud_ = nullptr;
    });
    styleHud_->show(true);
    styleHud_->hide(true, kStyleToastSeconds);
}

void ExammingViewController::hideStyleHud() {
    if (styleLayer_) styleLayer_->removeFromSuperview();
    styleLayer_ = nullptr;
    if (styleHud_) {
        auto hud = std::exchange(styleHud_, nullptr);
        hud->removeFromSuperview();
    }
}

void ExammingViewController::keepBarBefore(ui::NavigationBar& bar) {
    if (!barBefore_) barBefore_ = BarLook{bar.barStyle(), bar.isTranslucent(), bar.backgroundColor()};
}

void ExammingViewController::putBarBack(ui::NavigationBar& bar) {
    if (!barBefore_) return;
    bar.setBarStyle(barBefore_->style);
    bar.setTranslucent(barBefore_->translucent);
    bar.setBackgroundColor(barBefore_->background);
    barBefore_.reset();
}
