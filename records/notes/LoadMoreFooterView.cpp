/*
 * Moves a pull-up footer through three states: normal, pulling and loading. The owning screen
 * forwards each scroll event to loadMoreScrollViewDidScroll, which switches between normal and
 * pulling as the overshoot crosses kTrigger while a finger drags. When a drag ends past kTrigger,
 * the footer calls the delegate, enters loading and adds kTrigger to the content height. The call
 * for a finished fetch takes that height away again and returns to normal. The delegate is held
 * weakly, and a missing delegate counts as not loading.
 */
#include "records/notes/LoadMoreFooterView.h"

#include <algorithm>

#include "platform/os/Bundle.h"

namespace {
constexpr double kFlipTime = 0.18;
}

LoadMoreFooterView::LoadMoreFooterView(ui::Rect frame) : ui::View(frame) {
    setAutoresizingMask(ui::FlexibleWidth);
    statusLabel_ = add<ui::Label>(ui::Rect{0, 12, frame.width(), 20});
    statusLabel_->setAutoresizingMask(ui::FlexibleWidth);
    statusLabel_->setFont(ui::Font::boldSystemFontOfSize(13));
    statusLabel_->setTextColor(ui::Color::white(0.3));
    statusLabel_->setShadowColor(ui::Color::white(0.9));
    statusLabel_->setShadowOffset({0, 1});
    statusLabel_->setBackgroundColor(ui::Color::clearColor());
    statusLabel_->setTextAlignment(ui::TextAlignment::Center);
    // The arrow has no picture; it only turns.
    arrow_ = add<ui::View>(ui::Rect{25, 0, 30, 55});
    arrow_->setContentMode(ui::ContentMode::ScaleAspectFit);
    activity_ = add<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    activity_->setFrame({25, 22, 20, 20});
    // state_ already starts as kNormal, so the arrow is set straight at once rather than animated.
    setState(kNormal);
}

void LoadMoreFooterView::setState(int state) {
    switch (state) {
        case kPulling:
            statusLabel_->setText(os::Bundle::localizedString("松开即可加载更多..."));
            ui::View::animate(kFlipTime, [this] { arrowTurned_ = true; });
            break;
        case kNormal:
            statusLabel_->setText(os::Bundle::localizedString("上拉即可加载更多..."));
            activity_->stopAnimating();
            arrow_->setHidden(false);
            // Only a return from pulling animates the arrow back. A return from loading, where the
            // arrow was hidden, sets it at once.
            if (state_ == kPulling)
                ui::View::animate(kFlipTime, [this] { arrowTurned_ = false; });
            else
                arrowTurned_ = false;
            break;
        case kLoading:
            statusLabel_->setText(os::Bundle::localizedString("加载中..."));
            activity_->startAnimating();
            arrow_->setHidden(true);
            break;
        // Any value outside the three states is ignored and leaves state_ unchanged.
        default: return;
    }
    state_ = state;
}

double LoadMoreFooterView::overshoot(const ui::ScrollView& sv) {
    // Example: offset 500, view 400 and content 850 give 500 + 400 − 850 = 50, which is short of
    // kTrigger. Content of 300 in a 400 view counts as 400, so an offset of 0 gives 0.
    return sv.contentOffset().y + sv.frame().height() - std::max(sv.contentSize().height, sv.frame().height());
}

bool LoadMoreFooterView::delegateIsLoading() {
    auto d = delegate();
    return d && d->loadMoreTableFooterDataSourceIsLoading(*this);
}

void LoadMoreFooterView::loadMoreScrollViewDidScroll(ui::ScrollView& sv) {
    // While loading, or while the list moves without a finger on it, the state stays as it is.
    if (state_ == kLoading || !sv.isDragging()) return;
    bool loading = delegateIsLoading();
    double over = overshoot(sv);
    // Going back from pulling to normal also needs an offset above zero. Both moves are held back
    // while the delegate reports a fetch under way.
    if (state_ == kPulling && over < kTrigger && sv.contentOffset().y > 0 && !loading)
        setState(kNormal);
    else if (state_ == kNormal && over > kTrigger && !loading)
        setState(kPulling);
}

void LoadMoreFooterView::loadMoreshScrollViewDidEndDragging(ui::ScrollView& sv) {
    bool loading = delegateIsLoading();
    if (overshoot(sv) <= kTrigger || loading) return;
    if (auto d = delegate()) d->loadMoreTableFooterDidTriggerRefresh(*this);
    setState(kLoading);
    // Adds kTrigger to the content height. The finished-loading call below takes the same kTrigger
    // away, so the two calls must come in pairs.
    ui::View::animate(0.2, [&sv] {
        auto size = sv.contentSize();
        sv.setContentSize({size.width, size.height + kTrigger});
    });
}

void LoadMoreFooterView::loadMoreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& sv) {
    ui::View::animate(0.3, [&sv] {
        auto size = sv.contentSize();
        sv.setContentSize({size.width, size.height - kTrigger});
    });
    setState(kNormal);
}
