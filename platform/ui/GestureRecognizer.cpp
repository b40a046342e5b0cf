/*
 * Implements the base gesture recogniser: deliver() records a state and window location, runs
 * every action, and returns the recogniser to Possible after a terminal state, while shouldBegin()
 * checks the enabled flag, the view and the delegate.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(Kind kind, Action action) : kind_(kind) {
    if (action) actions_.push_back(std::move(action));
}

Point GestureRecognizer::locationInView(const View* view) const {
    if (!view) return location_;
    // A null source view means location_ is taken to be in window coordinates.
    return view->convertPointFromView(location_, nullptr);
}

bool GestureRecognizer::shouldBegin() {
    if (!enabled_ || !view_ || !view_->isInteractive()) return false;
    auto d = delegate();
    return !d || d->gestureRecognizerShouldBegin(*this);
}

void GestureRecognizer::deliver(GestureState state, Point windowLocation) {
    // Holds a reference so an action that drops the last owner cannot destroy the recogniser
    // mid-loop; the recogniser must already be owned by a shared_ptr.
    auto keep = shared_from_this();
    state_ = state;
    location_ = windowLocation;
    touches_ = (state == GestureState::Ended || state == GestureState::Cancelled) ? 0 : 1;
    // Iterates over a copy, so addTarget() called from inside an action does not disturb this loop
    // and only takes effect on the next delivery.
    auto actions = actions_;
    for (auto& a : actions)
        if (a) a(*this);
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed)
        state_ = GestureState::Possible;
}

}  // namespace ui
