/*
 * Holds the root controller, tap delivery, the first responder with keyboard visibility, an alert
 * layer kept frontmost and the last few transitions for the renderer. Changes go through
 * markChanged, which calls onChange_ only on the first change until dirty_ is cleared. The key
 * window is a process-wide weak pointer, so it never keeps a window alive, and layout requests
 * fold into one run-loop post.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/os/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"

namespace ui {

namespace {
std::weak_ptr<Window> gKeyWindow;
}

Window::Window() : Window(Screen::bounds()) {}

Window::Window(Rect frame) : View(frame) {}

Window::~Window() = default;

// Returns true whenever some view is hit, even if nothing responds.
bool Window::deliverTap(Point p, bool recognisersOnly) {
    View* hit = hitTest(p);
    if (!hit) return false;
    // A handler may take the hit view out of the tree, so it is held until delivery ends.
    auto keepHit = hit->sharedSelf();
    // The nearest control wins over the tap recognisers of the views around it.
    Control* control = nullptr;
    for (View* v = hit; v; v = v->superview())
        if (auto* c = dynamic_cast<Control*>(v)) {
            control = c;
            break;
        }
    std::vector<std::shared_ptr<GestureRecognizer>> fired;
    for (View* v = hit; v; v = v->superview()) {
        // Stops at the first view enclosing the nearest control. For a label in a button in a
        // cell, the label's and button's recognisers may fire, but the cell's may not.
        if (control && v != control && control->isDescendantOfView(v) && v != hit) break;
        for (auto& g : v->gestureRecognizers()) {
            if (g->kind() != GestureRecognizer::Kind::Tap || !g->shouldBegin()) continue;
            // Each recogniser after the first joins only if its delegate, or the first one's,
            // allows recognising both at once.
            if (!fired.empty()) {
                auto d = g->delegate();
                auto d0 = fired.front()->delegate();
                bool together = (d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(*g, *fired.front())) ||
                                (d0 && d0->shouldRecognizeSimultaneouslyWithGestureRecognizer(*fired.front(), *g));
                if (!together) continue;
            }
            fired.push_back(g);
        }
    }
    bool cancels = recognisersOnly;
    for (auto& g : fired) {
        g->deliver(GestureState::Ended, p);
        cancels = cancels || g->cancelsTouchesInView();
    }
    // The hit view gets a began and ended pair at p unless recognisersOnly is set or a fired
    // recogniser cancels touches in its view.
    if (!cancels) {
        Touches t{Touch{p, hit, 1}};
        hit->touchesBegan(t);
        hit->touchesEnded(t);
    }
    return true;
}

std::shared_ptr<Window> Window::keyWindow() { return gKeyWindow.lock(); }

void Window::noteTransition(Transition t) {
    transitions_.push_back(t);
    // Keeps the eight most recent transitions, dropping the oldest.
    if (transitions_.size() > 8) transitions_.erase(transitions_.begin());
    markChanged();
}

void Window::makeKeyAndVisible() {
    // Becomes key on every call, but the root appears only the first time, unanimated, with begin
    // and end back to back.
    gKeyWindow = std::static_pointer_cast<Window>(sharedSelf());
    if (visible_) return;
    visible_ = true;
    if (root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
    markChanged();
}

bool Window::isKeyWindow() const { return gKeyWindow.lock().get() == this; }

void Window::setRootViewController(const ViewController::Ptr& vc) {
    if (vc == root_) return;
    ViewController::Ptr old = root_;
    // The visible screen of the old root: the top of what it presented, else the root itself.
    ViewController* leaving = old.get();
    std::vector<ViewController::Ptr> presentedChain;
    // Strong references keep the presented controllers alive after swap clears old->presented_.
    for (auto p = old ? old->presented_ : nullptr; p; p = p->presented_) {
        presentedChain.push_back(p);
        leaving = p.get();
    }
    root_ = vc;
    auto swap = [this, old, vc, presentedChain] {
        if (auto fr = firstResponder()) forceResign();
        if (old && old->isViewLoaded()) old->view_->detach();
        for (auto& p : presentedChain)
            if (p->isViewLoaded()) p->view_->detach();
        if (vc) {
            View::Ptr v = vc->view();
            v->setFrame(bounds());
            v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
            // Index 0 keeps the root beneath the alert layer and anything else already in the
            // window.
            insertSubviewAtIndex(v, 0);
        }
        // The old root forgets what it presented.
        if (old && old->presented_) {
            for (auto p = old->presented_; p; p = p->presented_) p->presenting_ = nullptr;
            old->presented_ = nullptr;
        }
    };
    // On a visible window the change runs unanimated through transition; otherwise the views
    // change with no callbacks.
    if (visible_)
        ViewController::transition(leaving, vc.get(), false, swap);
    else
        swap();
}

View& Window::alertLayer() {
    // Made on first use, hidden and full-size; didAddSubviewToWindow keeps it frontmost.
    if (!alertLayer_) {
        alertLayer_ = add<View>(bounds());
        alertLayer_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        alertLayer_->setIdentifier("alertLayer");
        alertLayer_->setHidden(true);
    }
    return *alertLayer_;
}

void Window::didAddSubviewToWindow() {
    if (alertLayer_ && !subviews().empty() && subviews().back() != alertLayer_) bringSubviewToFront(alertLayer_.get());
}

void Window::markChanged() {
    if (dirty_) return;
    dirty_ = true;
    if (onChange_) onChange_();
}

bool Window::setFirstResponder(const View::Ptr& view) {
    View::Ptr old = firstResponder();
    // The same view again counts as success with no callbacks; an old responder that refuses to
    // resign blocks the change.
    if (old == view) return true;
    if (old && !old->canResignFirstResponder()) return false;
    firstResponder_.reset();
    if (old) old->didResignFirstResponder();
    if (view) {
        firstResponder_ = view;
        view->didBecomeFirstResponder();
    }
    auto now = firstResponder();
    bool up = now && now->isTextInput();
    // Moving between two text inputs while the keyboard is up shows it again; otherwise the
    // keyboard is visible only for a text input, and a null view clears the responder and hides
    // it.
    if (up && old && Keyboard::isVisible())
        Keyboard::showAgain();
    else
        Keyboard::setVisible(up);
    markChanged();
    return true;
}

void Window::forceResign() {
    // Unlike setFirstResponder, this ignores canResignFirstResponder.
    View::Ptr old = firstResponder();
    if (!old) return;
    firstResponder_.reset();
    old->didResignFirstResponder();
    Keyboard::setVisible(false);
    markChanged();
}

void Window::viewLeaving(View* view) {
    auto fr = firstResponder();
    // Resigns only when the leaving view is the responder itself, not one of its ancestors.
    if (fr && fr.get() == view) forceResign();
}

void Window::scheduleLayout() {
    // One post covers any number of requests before the next loop turn; the flag is cleared before
    // layout so layout may schedule again.
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    os::RunLoop::main().post([weak] {
        auto w = std::static_pointer_cast<Window>(weak.lock());
        if (!w) return;
        w->layoutScheduled_ = false;
        w->layoutIfNeeded();
    });
}

}  // namespace ui
