/*
 * Scrolling is a move of the bounds origin, fed by direct sets, by timed slides driven by a
 * repeating run-loop timer, and by drags that may end in a deceleration finished by a one-shot
 * animation callback. Each origin change goes through applyOffset, and the bounds change calls
 * back didChangeBoundsOrigin, which runs didScroll and the delegate. Slides and decelerations bump
 * animationSerial_ and call changed(), so describe can give the renderer one animation with its
 * start time instead of every step. decelerationId_ tells decelerations apart, so a callback left
 * over from an older one does nothing.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"

namespace ui {

ScrollView::ScrollView() { setClipsToBounds(true); }
ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setContentSize(Size s) {
    // Equal sizes return early, so there is no relayout and no change report.
    if (s == contentSize_) return;
    contentSize_ = s;
    setNeedsLayout();
    changed();
}

void ScrollView::setContentInset(EdgeInsets i) {
    inset_ = i;
    changed();
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    // Turning scrolling off ends a drag under way.
    if (!on && dragging_) endDragNow({}, true);
}

// The top and left insets let content rest that far past its origin: a top inset of 64 gives a
// minimum y of -64.
Point ScrollView::minimumOffset() const { return {-inset_.left, -inset_.top}; }

Point ScrollView::maximumOffset() const {
    // Content 1000 high in a 480-high view with a bottom inset of 44 gives a maximum y of 1000 +
    // 44 - 480 = 564; content shorter than the view gives the minimum instead.
    Size b = bounds().size;
    return {std::max(-inset_.left, contentSize_.width + inset_.right - b.width),
            std::max(-inset_.top, contentSize_.height + inset_.bottom - b.height)};
}

// With bounce allowed, the point passes unchanged, so a drag can pull past the edges.
Point ScrollView::clampOffset(Point p, bool allowBounce) const {
    if (allowBounce) return p;
    Point lo = minimumOffset(), hi = maximumOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::applyOffset(Point p) {
    // Skips setBoundsOrigin when nothing moves, so a no-op sends no did-scroll.
    if (p == bounds().origin) return;
    setBoundsOrigin(p);
}

void ScrollView::didChangeBoundsOrigin() {
    didScroll();
    auto keep = sharedSelf();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::slideContentOffset(Point to, double step, double interval, std::function<void(double slid)> tick) {
    stopSliding();
    Point from = contentOffset();
    double distance = std::hypot(to.x - from.x, to.y - from.y);
    // A zero-length slide or a non-positive step finishes at once: tick hears 0 and no timer
    // starts.
    if (distance <= 0 || step <= 0) {
        if (tick) tick(0);
        return;
    }
    auto& loop = os::RunLoop::main();
    slide_ = Slide{from, to, distance, step, interval > 0 ? interval : 0, loop.now(), 0, std::move(tick)};
    ++animationSerial_;
    // The renderer hears of the slide once; the steps themselves leave the window unchanged.
    changed();
    std::weak_ptr<View> weak = weak_from_this();
    // The id is kept in a shared cell because the timer's lambda needs its own id, which is known
    // only after every() returns.
    auto id = std::make_shared<os::RunLoop::TimerId>(0);
    *id = slide_.timer = loop.every(slide_.interval, [weak, id] {
        auto sv = std::static_pointer_cast<ScrollView>(weak.lock());
        // A view gone mid-slide takes its ticks with it (a loop waking every millisecond for nobody).
        if (!sv) return os::RunLoop::main().cancel(*id);
        sv->slideStep();
    });
    // Settling tests wait for its end as for any animation.
    animation::after(slideDuration(), [] {});
    // The first step is taken now rather than after one interval.
    slideStep();
}

double ScrollView::slideDuration() const {
    if (slide_.step <= 0) return 0;
    // The steps needed, less the one taken at once, times the interval: 100 points in steps of 30
    // every 0.1 s need ceil(3.33) = 4 steps, giving (4 - 1) * 0.1 = 0.3 s. The 1e-9 keeps an exact
    // quotient such as 90 / 30 from rounding up to 4.
    return (std::ceil(slide_.distance / slide_.step - 1e-9) - 1) * slide_.interval;
}

void ScrollView::slideStep() {
    if (!slide_.timer) return;
    auto keep = sharedSelf();
    double elapsed = os::RunLoop::main().now() - slide_.began;
    // The steps due by the clock, counting the immediate one: 0.25 s into a 0.1 s interval gives
    // floor(2.5) + 1 = 3; with interval 0, every step is due at once.
    double steps = slide_.interval > 0 ? std::floor(elapsed / slide_.interval + 1e-6) + 1 : slide_.distance / slide_.step;
    // Capped at the distance: 3 steps of 30 on a 100-point slide give 90, and a fourth gives 100.
    double slid = std::min(slide_.distance, steps * slide_.step);
    bool last = slid >= slide_.distance;
    Point p = slide_.to;
    if (!last) {
        // Along each axis on its own, so that a slide along one axis lands on whole points.
        double ux = (slide_.to.x - slide_.from.x) / slide_.distance, uy = (slide_.to.y - slide_.from.y) / slide_.distance;
        p = {slide_.from.x + (ux == 0 ? 0 : ux * slid), slide_.from.y + (uy == 0 ? 0 : uy * slid)};
    }
    // Copied before the last step clears slide_.tick, so the final call still happens.
    auto tick = slide_.tick;
    // The timer is cleared before the offset is applied, so did-scroll and tick on the last step
    // see isSliding() false and describe no longer reports the slide.
    if (last) {
        os::RunLoop::main().cancel(slide_.timer);
        slide_.timer = 0;
        slide_.tick = nullptr;
        changed();
    }
    applyOffset(p);
    if (tick) tick(slid);
}

void ScrollView::stopSliding() {
    if (!slide_.timer) return;
    os::RunLoop::main().cancel(slide_.timer);
    slide_.timer = 0;
    slide_.tick = nullptr;
    changed();
}

// While a slide runs, the base view is told that the renderer animates the origin itself.
bool ScrollView::originAnimatedByRenderer() const { return slide_.timer != 0; }

void ScrollView::setContentOffset(Point p, bool animated) {
    // The offset is set at once even when animated; only the delegate's end-of-animation report
    // waits 0.3 s.
    applyOffset(p);
    if (animated) {
        std::weak_ptr<View> weak = weak_from_this();
        animation::after(0.3, [weak] {
            auto sv = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!sv) return;
            if (auto d = sv->delegate()) d->scrollViewDidEndScrollingAnimation(*sv);
        });
    }
}

void ScrollView::scrollRectToVisible(Rect r, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    // A rect above the visible area has its top aligned with the top edge, and one below has its
    // bottom aligned with the bottom edge; a rect already inside leaves y alone. x works the same
    // way.
    if (r.minY() < b.minY())
        o.y = r.minY();
    else if (r.maxY() > b.maxY())
        o.y = r.maxY() - b.height();
    if (r.minX() < b.minX())
        o.x = r.minX();
    else if (r.maxX() > b.maxX())
        o.x = r.maxX() - b.width();
    // Clamped without bounce, so a rect near an edge cannot scroll the view past the content.
    setContentOffset(clampOffset(o, false), animated);
}

bool ScrollView::beginDrag() {
    if (!scrollEnabled_ || !isInteractive()) return false;
    // A new drag first lands any running deceleration on its target.
    if (decelerating_) finishDeceleration();
    dragging_ = true;
    dragStart_ = contentOffset();
    auto keep = sharedSelf();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    // Returns dragging_ rather than true because the delegate may turn scrolling off during
    // will-begin-dragging, which ends the drag.
    return dragging_;
}

bool ScrollView::moveBy(Point delta) {
    if (!dragging_) return false;
    Point p{contentOffset().x + delta.x, contentOffset().y + delta.y};
    // An axis moves only if the content plus insets overflows the view along it, or if
    // always-bounce is set for it.
    bool horizontal = alwaysBounceHorizontal || contentSize_.width + inset_.left + inset_.right > bounds().width();
    bool vertical = alwaysBounceVertical || contentSize_.height + inset_.top + inset_.bottom > bounds().height();
    if (!horizontal) p.x = contentOffset().x;
    if (!vertical) p.y = contentOffset().y;
    applyOffset(clampOffset(p, bounces_));
    return dragging_;
}

Point ScrollView::pageTarget(Point p, Point velocity) const {
    Size page = bounds().size;
    auto axis = [](double pos, double start, double size, double v, double lo, double hi) {
        if (size <= 0) return pos;
        // The page nearest where the finger left it: offset 500 on 320-point pages rounds 1.56 to
        // page 2.
        double k = std::round(pos / size);
        // A forward flick reaches at least the page after the start page, and a backward flick at
        // least the page before it.
        if (v > 0) k = std::max(k, std::floor(start / size) + 1);
        if (v < 0) k = std::min(k, std::ceil(start / size) - 1);
        // A drag pages at most one page from where it began: one input event of the browser
        // can carry a finger further than the phone's screen would let it travel.
        k = std::clamp(k, std::floor(start / size) - 1, std::ceil(start / size) + 1);
        // The page is then limited to the rest offsets, so the last page may be a partial one.
        return std::clamp(k * size, lo, hi);
    };
    Point lo = minimumOffset(), hi = maximumOffset();
    return {axis(p.x, dragStart_.x, page.width, velocity.x, lo.x, hi.x),
            axis(p.y, dragStart_.y, page.height, velocity.y, lo.y, hi.y)};
}

void ScrollView::endDrag(Point velocity) {
    if (dragging_) endDragNow(velocity, false);
}

void ScrollView::endDragNow(Point velocity, bool cancelled) {
    auto keep = sharedSelf();
    dragging_ = false;
    Point here = contentOffset();
    // Without paging, the rest point is a tenth of a second of travel at the release speed,
    // clamped to the rest offsets: 800 pt/s from y 100 lands at 180.
    Point target = pagingEnabled_ ? pageTarget(here, velocity)
                                 : clampOffset({here.x + velocity.x * 0.1, here.y + velocity.y * 0.1}, false);
    if (cancelled) {
        // Scrolling was turned off: a paging view rests on its page at once.
        if (pagingEnabled_) applyOffset(target);
        if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
        return;
    }
    // A drag that ends where it already rests reports no deceleration and starts none.
    bool decelerate = !(target == here);
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
    decelerating_ = true;
    decelerationTarget_ = target;
    decelerationStart_ = here;
    decelerationBegan_ = os::RunLoop::main().now();
    ++animationSerial_;
    changed();
    // Each deceleration gets a new id; the scheduled finish compares it, so an older callback
    // cannot end a newer deceleration.
    auto id = ++decelerationId_;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    std::weak_ptr<View> weak = weak_from_this();
    animation::after(kDecelerationTime, [weak, id] {
        auto sv = std::static_pointer_cast<ScrollView>(weak.lock());
        // Does nothing if the view is gone, or if the deceleration has already finished or been
        // replaced.
        if (sv && sv->decelerating_ && sv->decelerationId_ == id) sv->finishDeceleration();
    });
}

void ScrollView::finishDeceleration() {
    if (!decelerating_) return;
    auto keep = sharedSelf();
    decelerating_ = false;
    applyOffset(decelerationTarget_);
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::describe(os::Value& out) const {
    View::describe(out);
    out.set("contentSize", os::Value::array({contentSize_.width, contentSize_.height}));
    out.set("contentOffset", os::Value::array({contentOffset().x, contentOffset().y}));
    out.set("contentInset", os::Value::array({inset_.top, inset_.left, inset_.bottom, inset_.right}));
    if (pagingEnabled_) out.set("paging", true);
    // A slide or a deceleration under way: the renderer runs it as one animation on its own
    // clock and rests where it ends, while the app keeps the offset the timing gives meanwhile.
    auto animation = [&](Point from, Point to, double duration, double began, const char* curve) {
        out.erase("boundsOrigin");
        if (to.x != 0 || to.y != 0) out.set("boundsOrigin", os::Value::array({to.x, to.y}));
        // elapsed lets the renderer join an animation that is already under way.
        out.set("animation", os::Value::object({{"id", static_cast<unsigned long long>(animationSerial_)},
                                                {"from", os::Value::array({from.x, from.y})},
                                                {"to", os::Value::array({to.x, to.y})},
                                                {"duration", duration},
                                                {"elapsed", std::max(0.0, os::RunLoop::main().now() - began)},
                                                {"curve", curve}}));
    };
    // The fraction of the path covered by the first step: 30 of 100 points gives 0.3, so the
    // animation starts 30 points along.
    if (slide_.timer) {
        // The first step is taken at once: the picture moves from there.
        double first = std::min(slide_.step, slide_.distance) / slide_.distance;
        Point from{slide_.from.x + (slide_.to.x - slide_.from.x) * first,
                   slide_.from.y + (slide_.to.y - slide_.from.y) * first};
        animation(from, slide_.to, slideDuration(), slide_.began, "linear");
    } else if (decelerating_) {
        animation(decelerationStart_, decelerationTarget_, kDecelerationTime, decelerationBegan_, "decelerate");
    }
}

}  // namespace ui
