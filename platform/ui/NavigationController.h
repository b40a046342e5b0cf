/*
 * Keeps an ordered stack of child controllers, whose last entry is the top, together with a
 * navigation bar and a toolbar it hands out by reference. Push, the pop calls and
 * setViewControllers change the stack. The private show step takes the controller being left, the
 * one arriving, the controllers removed and a transition style, and syncBar updates the bar. A
 * delegate can hear before and after a controller is shown.
 */
#pragma once
// A stack of screens under a navigation bar: push, pop, pop to root. The top screen's view
// fills the controller's view and the bar lies over its top (below the 20-point status bar).
#include <memory>
#include <vector>

#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationController;

// Both callbacks do nothing by default, so a delegate overrides only the ones it needs.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController& nav, ViewController& vc, bool animated) {}
    virtual void didShowViewController(NavigationController& nav, ViewController& vc, bool animated) {}
};

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(const ViewController::Ptr& root);
    ~NavigationController() override;

    void pushViewController(const ViewController::Ptr& vc, bool animated);
    ViewController::Ptr popViewControllerAnimated(bool animated);
    std::vector<ViewController::Ptr> popToRootViewControllerAnimated(bool animated);
    std::vector<ViewController::Ptr> popToViewController(const ViewController* vc, bool animated);
    const std::vector<ViewController::Ptr>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<ViewController::Ptr> vcs, bool animated = false);
    // Null when the stack is empty; otherwise the last controller pushed.
    ViewController::Ptr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what it presented.
    ViewController::Ptr visibleViewController() const;

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    Toolbar& toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& d) { delegate_ = d; }

    void loadView() override;
    std::vector<ViewController*> visibleChildren() const override;

private:
    void show(ViewController* from, const ViewController::Ptr& to, bool animated, std::vector<ViewController::Ptr> leaving,
              TransitionStyle style);
    void syncBar();
    std::vector<ViewController::Ptr> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    // The navigation bar starts shown and the toolbar starts hidden.
    bool barHidden_ = false, toolbarHidden_ = true;
    // Held weakly: the controller does not keep its delegate alive, so the caller must own it.
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
