/*
 * Each setter updates the state and then calls changed(), and describe adds the progress, or the
 * style and the animating flag, to the view's description.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>

namespace ui {

void ProgressView::setProgress(double p, bool) {
    // Out-of-range values are pinned: 1.5 gives 1 and -0.2 gives 0.
    progress_ = std::clamp(p, 0.0, 1.0);
    changed();
}

void ProgressView::describe(os::Value& out) const {
    View::describe(out);
    out.set("progress", progress_);
}

// The large style gets a 37-point square and the others a 20-point one.
ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(Rect{0, 0, style == Style::WhiteLarge ? 37.0 : 20.0, style == Style::WhiteLarge ? 37.0 : 20.0}), style_(style) {
    // Starts hidden because it is not yet animating.
    setHidden(true);
}

void ActivityIndicatorView::setStyle(Style s) {
    style_ = s;
    changed();
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    changed();
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    // With hidesWhenStopped false, the indicator stays visible after it stops.
    if (hidesWhenStopped) setHidden(true);
    changed();
}

void ActivityIndicatorView::describe(os::Value& out) const {
    View::describe(out);
    out.set("style", static_cast<int>(style_));
    out.set("animating", animating_);
}

}  // namespace ui
