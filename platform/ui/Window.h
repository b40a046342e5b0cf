#pragma once
// The application window: the root controller's view at the bottom, presented screens and
// overlays above it, alerts above everything. It tracks the first responder (and so the
// keyboard), runs layout passes, and reports that it changed so the renderer can redraw.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {

class Window : public View {
    QB_UI_VIEW_CLASS(Window)
public:
    Window();
    explicit Window(Rect frame);
    ~Window() override;

    // The window that receives input; the last one made key.
    static std::shared_ptr<Window> keyWindow();
    void makeKeyAndVisible();
    // Leaves the screen quietly (tests tearing down): no more appearance calls.
    void close() { visible_ = false; }
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    ViewController::Ptr rootViewController() const { return root_; }
    // Replaces the root whole: the old root and the screens it presented go.
    void setRootViewController(const ViewController::Ptr& vc);

    View::Ptr firstResponder() const { return firstResponder_.lock(); }

    // A finger lifted at p (window points): tap recognisers of the views under it, then the
    // touched view itself unless a recogniser cancels touches. False when nothing takes it.
    // recognisersOnly: the page of a web view there took the click itself; only the recognisers
    // of the web view and its ancestors hear it.
    bool deliverTap(Point p, bool recognisersOnly = false);

    // The layer of alerts and action sheets, always the front subview.
    View& alertLayer();

    // Changes since the renderer last drew: set by any change of a view in this window.
    bool isDirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }
    // Called when the window turns dirty (once until clearDirty).
    void setChangeHandler(std::function<void()> fn) { onChange_ = std::move(fn); }
    void markChanged();

    // Animated transitions since the renderer last took them (the last few), by the ids of the
    // leaving and the coming screen's views, with their length and when they began (loop clock):
    // the renderer runs each as one animation on its own clock.
    struct Transition {
        TransitionStyle style = TransitionStyle::None;
        std::uint64_t from = 0, to = 0;
        double duration = 0, began = 0;
    };
    void noteTransition(Transition t);
    std::vector<Transition> takeTransitions() { return std::exchange(transitions_, {}); }

    // Internal plumbing for views and controllers.
    bool setFirstResponder(const View::Ptr& view);
    void forceResign();
    void scheduleLayout();
    void viewLeaving(View* view);

protected:
    void didAddSubviewToWindow();

private:
    friend class View;
    ViewController::Ptr root_;
    std::weak_ptr<View> firstResponder_;
    std::shared_ptr<View> alertLayer_;
    bool visible_ = false;
    bool dirty_ = true;
    bool layoutScheduled_ = false;
    std::function<void()> onChange_;
    std::vector<Transition> transitions_;
};

}  // namespace ui
