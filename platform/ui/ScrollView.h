#pragma once
// A view whose bounds origin is the content offset. Drags come from ui::testing (and the
// renderer): will-begin-dragging, did-scroll per move, did-end-dragging (will decelerate), then
// the deceleration to its target (a page when paging) after 0.3 s with did-scroll and
// did-end-decelerating. Turning scrolling off during a drag ends it at once: a paging view then
// settles on the page nearest the offset before did-end-dragging (without deceleration). A paging
// drag settles at most one page from where it began.
#include <functional>
#include <memory>

#include "platform/os/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& sv) {}
    virtual void scrollViewWillBeginDragging(ScrollView& sv) {}
    virtual void scrollViewDidEndDragging(ScrollView& sv, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& sv) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& sv) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& sv) {}
};

class ScrollView : public View {
    QB_UI_VIEW_CLASS(ScrollView)
public:
    static constexpr double kDecelerationTime = 0.3;
    ScrollView();
    explicit ScrollView(Rect frame);

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    // Sets the offset and tells the delegate it scrolled; animated, the end of the animation
    // is reported after 0.3 s.
    void setContentOffset(Point p, bool animated = false);
    // A timed slide: the offset moves in a straight line to `to` in steps of `step` points
    // every `interval` seconds, the first step at once. Each step lands where the loop's clock
    // says (a late tick does not stretch the slide) and calls did-scroll as a set offset does;
    // tick hears the points slid so far, the last time the whole way. The renderer gets the
    // slide as one animation instead of a tree a step.
    void slideContentOffset(Point to, double step, double interval, std::function<void(double slid)> tick = {});
    bool isSliding() const { return slide_.timer != 0; }
    // Stops a slide where it is (no more ticks).
    void stopSliding();
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(EdgeInsets i);
    void scrollRectToVisible(Rect r, bool animated);

    // Whether a drag comes to rest on a whole page.
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    // Whether a drag may pull the content past its edges.
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical = false, alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true, showsVerticalScrollIndicator = true;
    bool scrollsToTop = true;
    double decelerationRate = 0.998;
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }

    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& d) { delegate_ = d; }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // The offsets the content can rest at.
    Point minimumOffset() const;
    Point maximumOffset() const;

    // Input: a finger drag. beginDrag, then moveBy (the offset changes by delta; false once the
    // drag has ended, e.g. scrolling was turned off), then endDrag with the finger's speed in
    // points per second along the offset (a flick pages on).
    bool beginDrag();
    bool moveBy(Point delta);
    void endDrag(Point velocity = {});
    // Ends a running deceleration at once (tests; the clock does it otherwise).
    void finishDeceleration();

    void describe(os::Value& out) const override;

protected:
    // Subclasses (tables) lay out what comes into view.
    virtual void didScroll() {}
    void didChangeBoundsOrigin() override;
    bool originAnimatedByRenderer() const override;

private:
    Point clampOffset(Point p, bool allowBounce) const;
    Point pageTarget(Point p, Point velocity) const;
    void applyOffset(Point p);
    void endDragNow(Point velocity, bool cancelled);
    void slideStep();
    double slideDuration() const;

    Size contentSize_;
    EdgeInsets inset_;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool dragging_ = false, decelerating_ = false;
    Point decelerationTarget_, decelerationStart_;
    double decelerationBegan_ = 0;
    std::uint64_t decelerationId_ = 0;
    struct Slide {
        Point from, to;
        double distance = 0, step = 0, interval = 0, began = 0;
        os::RunLoop::TimerId timer = 0;
        std::function<void(double)> tick;
    } slide_;
    // Numbers each animation the renderer is given, so it can tell a new one from one it runs.
    std::uint64_t animationSerial_ = 0;
    Point dragStart_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace ui
