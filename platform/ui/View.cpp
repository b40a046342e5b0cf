/*
 * Keeps the view tree's structure, geometry, responder links and gesture list, and turns each
 * view's drawable state into values for the renderer. Tree edits go through insertSubviewAtIndex
 * and detach, which keep superview_ and the parent's subviews_ in step, call the will/did move
 * hooks, and pass window changes down the moved subtree with notifyWindowChange. Most property
 * setters call changed(), which marks the root Window so it redraws; a size change also
 * autoresizes subviews and requests layout, which the window runs later through layoutIfNeeded.
 * Coordinate conversion walks up to the root, adding frame origins and subtracting bounds origins.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#include "platform/os/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Shared counter for view ids, starting at 1; the copy constructor also draws from it, so a copy
// never shares its original's id.
std::atomic<std::uint64_t> gNextViewId{1};
}

// A null view gives the raw window location; otherwise the window point is converted into v's
// bounds coordinates.
Point Touch::locationInView(const View* v) const {
    if (!v) return windowLocation;
    return v->convertPointFromView(windowLocation, nullptr);
}

// The default touch handlers pass each event along the responder chain; when there is no next
// responder the event is dropped.
void Responder::touchesBegan(const Touches& t) {
    if (auto n = nextResponder()) n->touchesBegan(t);
}
void Responder::touchesMoved(const Touches& t) {
    if (auto n = nextResponder()) n->touchesMoved(t);
}
void Responder::touchesEnded(const Touches& t) {
    if (auto n = nextResponder()) n->touchesEnded(t);
}
void Responder::touchesCancelled(const Touches& t) {
    if (auto n = nextResponder()) n->touchesCancelled(t);
}

View::View() : id_(gNextViewId++) { assert(os::RunLoop::isMainThread() && "views belong to the main thread"); }

// Delegates so the id and the main-thread check come from the default constructor.
View::View(Rect frame) : View() { frame_ = frame; }

// Copies properties only: the copy gets a fresh id, while superview, subviews, controller,
// gestures and the needs-layout flag keep their defaults; copyView adds the subviews afterwards.
View::View(const View& o)
    : Responder(o),
      std::enable_shared_from_this<View>(),
      id_(gNextViewId++),
      frame_(o.frame_),
      boundsOrigin_(o.boundsOrigin_),
      tag_(o.tag_),
      hidden_(o.hidden_),
      alpha_(o.alpha_),
      backgroundColor_(o.backgroundColor_),
      userInteraction_(o.userInteraction_),
      exclusiveTouch_(o.exclusiveTouch_),
      clips_(o.clips_),
      contentMode_(o.contentMode_),
      autoresizing_(o.autoresizing_),
      autoresizesSubviews_(o.autoresizesSubviews_),
      cornerRadius_(o.cornerRadius_),
      borderWidth_(o.borderWidth_),
      borderColor_(o.borderColor_),
      identifier_(o.identifier_) {}

// Clears back pointers so subviews and recognisers that are still owned elsewhere do not point at
// a destroyed view.
View::~View() {
    for (auto& s : subviews_) s->superview_ = nullptr;
    for (auto& g : gestures_) g->view_ = nullptr;
}

// Base copy for plain views; the class macro overrides it for each subclass. It uses new because
// make_shared cannot reach the protected copy constructor.
View::Ptr View::cloneSelf() const { return Ptr(new View(*this)); }

// Copies each subview recursively and links it straight into the copy in the same order, so no
// move hooks or window notices run; didCopy comes last so subclasses can re-point member views,
// for example with counterpart.
View::Ptr View::copyView() const {
    Ptr c = cloneSelf();
    for (auto& s : subviews_) {
        Ptr sc = s->copyView();
        sc->superview_ = c.get();
        c->subviews_.push_back(sc);
    }
    c->didCopy(*this);
    return c;
}

// Records the index of each view in its parent, from d up to original, then follows those indexes
// down from this. Example: d is subviews[2] of original's subviews[0], so path is {2, 0}, which is
// read backwards as 0 and then 2. Returns null when d is not below original or when an index is
// missing in the copy; when d is original itself the path is empty and the result is null.
View::Ptr View::counterpart(const View& original, const View* d) const {
    if (!d) return nullptr;
    // The path of indexes from original down to d, followed in this copy.
    std::vector<size_t> path;
    for (const View* v = d; v && v != &original; v = v->superview_) {
        const View* parent = v->superview_;
        if (!parent) return nullptr;
        auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(), [v](const Ptr& p) { return p.get() == v; });
        path.push_back(static_cast<size_t>(it - parent->subviews_.begin()));
    }
    const View* cur = this;
    Ptr found;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (*it >= cur->subviews_.size()) return nullptr;
        found = cur->subviews_[*it];
        cur = found.get();
    }
    return found;
}

// A view outside any window has nothing to redraw, so the change is dropped.
void View::changed() const {
    if (Window* w = window()) w->markChanged();
}

// Equal frames return early without marking the window. Only a size change autoresizes subviews,
// schedules layout and calls didChangeSize; a move alone just marks the window.
void View::setFrame(Rect frame) {
    if (frame == frame_) return;
    Size old = frame_.size;
    frame_ = frame;
    if (!(old == frame.size)) {
        autoresize(old);
        setNeedsLayout();
        didChangeSize(old);
    }
    changed();
}

// A new size re-centres the frame on its old centre. Example: frame {10,10,100,50} given bounds
// size 60x30 keeps centre (60,35) and becomes {30,20,60,30}.
void View::setBounds(Rect b) {
    setBoundsOrigin(b.origin);
    if (!(b.size == frame_.size)) {
        // The phone keeps the centre when the bounds size changes.
        Point c = center();
        setFrame({c.x - b.width() / 2, c.y - b.height() / 2, b.width(), b.height()});
    }
}

// While the renderer animates the origin itself, its steps leave the window unmarked, so there is
// no redraw for each step.
void View::setBoundsOrigin(Point p) {
    if (p == boundsOrigin_) return;
    boundsOrigin_ = p;
    didChangeBoundsOrigin();
    if (!originAnimatedByRenderer()) changed();
}

// Keeps the current size, so only the origin moves and no autoresizing runs.
void View::setCenter(Point c) {
    setFrame({c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()});
}

// Called by setFrame with the old size after frame_ already holds the new one; subviews with no
// mask keep their frames.
void View::autoresize(Size old) {
    if (!autoresizesSubviews_) return;
    double dw = frame_.width() - old.width, dh = frame_.height() - old.height;
    if (dw == 0 && dh == 0) return;
    for (auto& s : subviews_) {
        unsigned m = s->autoresizing_;
        if (m == AutoresizingNone) continue;
        Rect f = s->frame_;
        // Each axis: the change is shared among the flexible parts in proportion to their sizes.
        auto axis = [](double pos, double size, double oldParent, double delta, bool flexLead, bool flexSize, bool flexTrail,
                       double& outPos, double& outSize) {
            // trail is the gap to the parent's old far edge. Example: parent width 300 grows to
            // 400 (delta 100); a child at x 50, width 100, with a flexible left margin and width
            // has total 150, so x gains 33.3 and width gains 66.7.
            double lead = pos, trail = oldParent - pos - size;
            double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
            int parts = flexLead + flexSize + flexTrail;
            outPos = pos;
            outSize = size;
            if (parts == 0) return;
            // When every flexible part has zero size, the delta is split evenly so there is no
            // division by zero. A flexible trailing margin needs no update because it takes
            // whatever position and size leave over.
            auto share = [&](double part) { return total > 0 ? delta * part / total : delta / parts; };
            if (flexLead) outPos += share(lead);
            if (flexSize) outSize += share(size);
        };
        double x, w, y, h;
        axis(f.x(), f.width(), old.width, dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, x, w);
        axis(f.y(), f.height(), old.height, dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, y, h);
        // Negative sizes clamp to zero; setFrame then autoresizes this subview's own children in
        // turn.
        s->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
}

// Returns the root only if it is a Window, so a detached subtree yields null.
Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

// Runs for each view of a moved subtree, parent before children: the old window is told the view
// is leaving, and joining a window forces a layout pass. The loop runs over a copy of subviews_ so
// hooks that edit the tree cannot invalidate it.
void View::notifyWindowChange(Window* oldWindow, Window* newWindow) {
    if (oldWindow == newWindow) return;
    if (oldWindow) oldWindow->viewLeaving(this);
    didMoveToWindow();
    if (newWindow) {
        needsLayout_ = true;
        newWindow->scheduleLayout();
    }
    for (auto& s : std::vector<Ptr>(subviews_)) s->notifyWindowChange(oldWindow, newWindow);
}

// keep holds the view alive while it is erased from the parent's vector, which may hold its last
// owner. Order: willMove(null), erase, window change, didMove, then a redraw of the old window.
void View::detach() {
    View* parent = superview_;
    if (!parent) return;
    Window* oldWindow = window();
    auto keep = sharedSelf();
    willMoveToSuperview(nullptr);
    auto& v = parent->subviews_;
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ptr& p) { return p.get() == this; }), v.end());
    superview_ = nullptr;
    notifyWindowChange(oldWindow, nullptr);
    didMoveToSuperview();
    if (oldWindow) oldWindow->markChanged();
}

void View::insertSubviewAtIndex(const Ptr& view, size_t index) {
    assert(os::RunLoop::isMainThread());
    if (!view || view.get() == this) return;
    Ptr keep = view;
    Window* oldWindow = view->window();
    if (view->superview_ == this) {
        // Moving within this view.
        auto& v = subviews_;
        auto it = std::find(v.begin(), v.end(), view);
        size_t from = static_cast<size_t>(it - v.begin());
        v.erase(it);
        // Erasing shifts later slots down by one, so an index past the old slot is reduced.
        // Example: with A,B,C, moving A to index 3 erases slot 0, the index becomes 2, and the
        // result is B,C,A. A reorder runs no move hooks.
        if (index > from) --index;
        v.insert(v.begin() + static_cast<long>(std::min(index, v.size())), view);
        changed();
        return;
    }
    // The view is taken from its old parent without detach, so the old parent sends no didMove;
    // oldWindow, read beforehand, lets notifyWindowChange do nothing when both parents share a
    // window.
    if (view->superview_) {
        view->willMoveToSuperview(this);
        auto& v = view->superview_->subviews_;
        v.erase(std::remove(v.begin(), v.end(), view), v.end());
        if (oldWindow) oldWindow->markChanged();
    } else {
        view->willMoveToSuperview(this);
    }
    // An index past the end appends.
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    view->notifyWindowChange(oldWindow, window());
    view->didMoveToSuperview();
    if (auto* w = dynamic_cast<Window*>(this)) w->didAddSubviewToWindow();
    changed();
}

void View::addSubview(const Ptr& view) {
    // Any index at or past the end puts the view on top, also when it is already a subview.
    insertSubviewAtIndex(view, subviews_.size() + (view && view->superview_ == this ? 1 : 0));
}

// An unknown sibling puts the view at the bottom.
void View::insertSubviewBelow(const Ptr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [sibling](const Ptr& p) { return p.get() == sibling; });
    insertSubviewAtIndex(view, it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

// An unknown sibling puts the view on top.
void View::insertSubviewAbove(const Ptr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [sibling](const Ptr& p) { return p.get() == sibling; });
    insertSubviewAtIndex(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1);
}

// A first responder inside the removed subtree resigns first, so focus is not left on a view
// outside the window.
void View::removeFromSuperview() {
    assert(os::RunLoop::isMainThread());
    if (isFirstResponder() || (window() && window()->firstResponder() && window()->firstResponder()->isDescendantOfView(this)))
        window()->firstResponder()->resignFirstResponder();
    detach();
}

// Views that are not subviews here are ignored, as in sendSubviewToBack.
void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const Ptr& p) { return p.get() == view; });
    if (it == subviews_.end()) return;
    Ptr p = *it;
    subviews_.erase(it);
    subviews_.push_back(p);
    changed();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const Ptr& p) { return p.get() == view; });
    if (it == subviews_.end()) return;
    Ptr p = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), p);
    changed();
}

// A view counts as its own descendant.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

// Returns the first match in depth-first order; tag 0 matches any view whose tag was never set,
// including this one.
View::Ptr View::viewWithTag(int tag) {
    if (tag_ == tag) return sharedSelf();
    for (auto& s : subviews_)
        if (auto f = s->viewWithTag(tag)) return f;
    return nullptr;
}

// Hiding resigns a first responder inside the view; showing it leaves focus alone.
void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    if (hidden && window() && window()->firstResponder() && window()->firstResponder()->isDescendantOfView(this))
        window()->firstResponder()->resignFirstResponder();
    changed();
}

// The value is clamped before the comparison, so 1.5 on an opaque view changes nothing.
void View::setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha_ == alpha) return;
    alpha_ = alpha;
    changed();
}

// Unlike frame, hidden and alpha, these setters mark the window even when the value is unchanged.
void View::setBackgroundColor(const Color& c) {
    backgroundColor_ = c;
    changed();
}

void View::setClipsToBounds(bool on) {
    clips_ = on;
    changed();
}

void View::setContentMode(ContentMode m) {
    contentMode_ = m;
    changed();
}

void View::setCornerRadius(double r) {
    cornerRadius_ = r;
    changed();
}

void View::setBorderWidth(double w) {
    borderWidth_ = w;
    changed();
}

void View::setBorderColor(const Color& c) {
    borderColor_ = c;
    changed();
}

// A flag that is already set means layout is pending, so the window is asked only once; a view
// outside a window keeps the flag until notifyWindowChange schedules it.
void View::setNeedsLayout() {
    if (needsLayout_) return;
    needsLayout_ = true;
    if (Window* w = window()) w->scheduleLayout();
}

// The flag is cleared before layoutSubviews, so a setNeedsLayout during it schedules another pass.
// Subviews are walked over a copy because layout may change them, and keep holds this view alive
// meanwhile.
void View::layoutIfNeeded() {
    auto keep = sharedSelf();
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
        changed();
    }
    for (auto& s : std::vector<Ptr>(subviews_)) s->layoutIfNeeded();
}

// The base sizeThatFits returns the current size, so a plain view keeps its frame.
void View::sizeToFit() {
    Size s = sizeThatFits(frame_.size);
    setFrame({frame_.origin, s});
}

// Example: a view at (10,20) inside a root-level parent at (0,64) with bounds origin (0,100): the
// point (5,5) becomes (15,25), then (15,-11) in the window. The root's own frame is never added.
Point View::convertPointToView(Point p, const View* to) const {
    // Up to the root (its bounds coordinates are the window's), then down into the target.
    Point w = p;
    for (const View* v = this; v->superview_; v = v->superview_) {
        w.x += v->frame_.x() - v->boundsOrigin_.x;
        w.y += v->frame_.y() - v->boundsOrigin_.y;
    }
    if (!to) return w;
    return to->convertPointFromView(w, nullptr);
}

// Converts both points to window coordinates and subtracts this view's window origin.
Point View::convertPointFromView(Point p, const View* from) const {
    Point w = from ? from->convertPointToView(p, nullptr) : p;
    // The window point down to this view.
    Point origin = convertPointToView({0, 0}, nullptr);
    return {w.x - origin.x, w.y - origin.y};
}

// Only the origin is converted; the size is kept as it is.
Rect View::convertRectToView(Rect r, const View* to) const { return {convertPointToView(r.origin, to), r.size}; }

Rect View::convertRectFromView(Rect r, const View* from) const { return {convertPointFromView(r.origin, from), r.size}; }

bool View::isInteractive() const { return !hidden_ && alpha_ > 0.01 && userInteraction_; }

bool View::pointInside(Point p) const { return bounds().contains(p); }

// Subviews are tried from the front, that is the last one first, each with the point moved into
// its bounds coordinates. A point outside this view's bounds never reaches its subviews, even when
// clipping is off.
View* View::hitTest(Point p) {
    if (!isInteractive() || !pointInside(p)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const View& s = **it;
        Point sp{p.x - s.frame_.x() + s.boundsOrigin_.x, p.y - s.frame_.y() + s.boundsOrigin_.y};
        if (View* hit = (*it)->hitTest(sp)) return hit;
    }
    return this;
}

// A controller's view sends events to its controller instead of its superview.
Responder* View::nextResponder() const {
    if (controller_) return controller_;
    return superview_;
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder().get() == this;
}

// Needs a window and a view willing to take focus; the window decides the result.
bool View::becomeFirstResponder() {
    Window* w = window();
    if (!w || !canBecomeFirstResponder()) return false;
    return w->setFirstResponder(sharedSelf());
}

// Returns true when this view was not first responder, so callers can resign without checking
// first.
bool View::resignFirstResponder() {
    Window* w = window();
    if (!w || w->firstResponder().get() != this) return true;
    return w->setFirstResponder(nullptr);
}

// Returns false when nothing inside is first responder. force makes the window resign without
// asking, while the normal path can be refused.
bool View::endEditing(bool force) {
    Window* w = window();
    if (!w) return false;
    auto fr = w->firstResponder();
    if (!fr || !fr->isDescendantOfView(this)) return false;
    if (force) {
        w->forceResign();
        return true;
    }
    return fr->resignFirstResponder();
}

// A recogniser belongs to one view: it is first taken off its previous view, and adding it again
// here keeps a single entry.
void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    if (g->view_ && g->view_ != this) g->view_->removeGestureRecognizer(g.get());
    g->view_ = this;
    if (std::find(gestures_.begin(), gestures_.end(), g) == gestures_.end()) gestures_.push_back(g);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    auto it = std::find_if(gestures_.begin(), gestures_.end(), [g](auto& p) { return p.get() == g; });
    if (it == gestures_.end()) return;
    (*it)->view_ = nullptr;
    gestures_.erase(it);
}

os::Value describeRect(const Rect& r) { return os::Value::array({r.x(), r.y(), r.width(), r.height()}); }

// Pattern colours are written as an object rather than a CSS string.
os::Value describeColor(const Color& c) {
    if (c.patternImage()) return os::Value::object({{"pattern", static_cast<long long>(0)}});
    return os::Value(c.css());
}

// Apart from kind, id and frame, only values that differ from the defaults are written; the border
// colour appears only with a positive width.
void View::describe(os::Value& out) const {
    out.set("kind", kind());
    out.set("id", static_cast<unsigned long long>(id_));
    out.set("frame", describeRect(frame_));
    if (boundsOrigin_.x != 0 || boundsOrigin_.y != 0)
        out.set("boundsOrigin", os::Value::array({boundsOrigin_.x, boundsOrigin_.y}));
    if (hidden_) out.set("hidden", true);
    if (alpha_ < 1) out.set("alpha", alpha_);
    if (!backgroundColor_.isClear()) out.set("background", describeColor(backgroundColor_));
    if (clips_) out.set("clips", true);
    if (cornerRadius_ > 0) out.set("cornerRadius", cornerRadius_);
    if (borderWidth_ > 0) {
        out.set("borderWidth", borderWidth_);
        out.set("borderColor", describeColor(borderColor_));
    }
    if (tag_) out.set("tag", tag_);
    if (!identifier_.empty()) out.set("identifier", identifier_);
    if (!userInteraction_) out.set("touches", false);
    // The renderer makes a held finger a long press only over a view that recognises one (and
    // after its duration); anywhere else a press held long is still a tap or the start of a drag.
    double hold = 0;
    // The shortest enabled long-press duration wins; disabled recognisers are skipped, and hold
    // stays 0 when none qualify.
    for (const auto& g : gestures_)
        if (auto* lp = dynamic_cast<const LongPressGestureRecognizer*>(g.get()); lp && lp->isEnabled())
            hold = hold > 0 ? std::min(hold, lp->minimumPressDuration) : lp->minimumPressDuration;
    if (hold > 0) out.set("longPress", hold);
}

}  // namespace ui
