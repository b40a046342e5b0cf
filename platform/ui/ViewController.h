#pragma once
// A screen: its view is made on first use (then viewDidLoad), and it hears will/did appear and
// will/did disappear as it is pushed, popped, presented, dismissed or made the window's root.
// Order of every transition: the leaving controller's will-disappear, the coming controller's
// will-appear, the end state of the views, then (after the animation, on the run loop, when
// animated) the leaving controller's did-disappear and the coming one's did-appear.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class SidePanelController;
class Storyboard;
class TabBarController;
class TabBarItem;

enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };
enum InterfaceOrientationMask : unsigned {
    MaskPortrait = 1 << 1,
    MaskLandscapeLeft = 1 << 4,
    MaskLandscapeRight = 1 << 3,
    MaskPortraitUpsideDown = 1 << 2,
    MaskLandscape = MaskLandscapeLeft | MaskLandscapeRight,
    MaskAll = MaskPortrait | MaskLandscape | MaskPortraitUpsideDown,
    MaskAllButUpsideDown = MaskPortrait | MaskLandscape,
};

// How an animated transition moves, for a renderer that draws it as the phone does (a push slides
// in from the right, a pop back, a presented screen rises from the bottom and sinks when dismissed).
enum class TransitionStyle { None, Push, Pop, Present, Dismiss };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    using Ptr = std::shared_ptr<ViewController>;
    static constexpr double kTransitionDuration = 0.35;

    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, made by loadView on first use; viewDidLoad follows.
    View::Ptr view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(View::Ptr view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void didReceiveMemoryWarning() {}

    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem();
    TabBarItem& tabBarItem();

    // Containment.
    ViewController* parentViewController() const { return parent_; }
    const std::vector<Ptr>& childViewControllers() const { return children_; }
    void addChildViewController(const Ptr& child);
    void removeFromParentViewController();
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    SidePanelController* sidePanelController() const;

    // Modal presentation, from the top of this controller's hierarchy.
    void presentViewController(const Ptr& vc, bool animated, std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void presentModalViewController(const Ptr& vc, bool animated) { presentViewController(vc, animated); }
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
    Ptr presentedViewController() const;
    ViewController* presentingViewController() const;

    std::shared_ptr<Storyboard> storyboard() const { return storyboard_.lock(); }
    const std::string& storyboardIdentifier() const { return storyboardId_; }

    // Rotation: portrait only unless a screen says otherwise.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) { return o == InterfaceOrientation::Portrait; }
    virtual bool shouldAutorotate() { return true; }
    virtual unsigned supportedInterfaceOrientations() { return MaskPortrait; }

    // What every controller does as it is shown and hidden, whatever its class (the app's page
    // views): runs right after each controller's own viewWillAppear (appearing) and
    // viewWillDisappear (not appearing). One hook per process; main thread.
    using AppearanceHook = std::function<void(ViewController& vc, bool appearing)>;
    static void setAppearanceHook(AppearanceHook hook);

    // Appearance state: between will-appear and did-disappear the controller counts as shown.
    bool isAppearing() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }
    bool hasAppeared() const { return appearance_ == Appearance::Appeared; }

    // Responder chain: the superview of the view.
    Responder* nextResponder() const override;

    // This controller as its own class or one of its interfaces (delegates, data sources), and
    // the same held weakly, for callbacks that must not keep it alive (empty while unowned).
    template <class I>
    std::shared_ptr<I> self() {
        return std::dynamic_pointer_cast<I>(shared_from_this());
    }
    template <class I>
    std::weak_ptr<I> weakSelf() {
        return std::dynamic_pointer_cast<I>(weak_from_this().lock());
    }

    // Transition plumbing, used by the containers and the window.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children that appear and disappear with this controller.
    virtual std::vector<ViewController*> visibleChildren() const { return {}; }
    // Runs the leaving controller's and the coming controller's transitions around swap; did
    // events and done follow at once or after the animation. An animated transition of a style is
    // noted on the window for the renderer (the timing of the calls stays the same).
    static void transition(ViewController* from, ViewController* to, bool animated, const std::function<void()>& swap,
                           std::function<void()> done = {}, TransitionStyle style = TransitionStyle::None);

protected:
    friend class Storyboard;
    friend class Window;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance_ = Appearance::Disappeared;
    bool appearAnimated_ = false;

private:
    ViewController* rootAncestor();
    void dismissPresented(bool animated, std::function<void()> completion);

    View::Ptr view_;
    std::string title_;
    std::unique_ptr<NavigationItem> navigationItem_;
    std::unique_ptr<TabBarItem> tabBarItem_;
    ViewController* parent_ = nullptr;
    std::vector<Ptr> children_;
    Ptr presented_;
    ViewController* presenting_ = nullptr;
    std::weak_ptr<Storyboard> storyboard_;
    std::string storyboardId_;
};

}  // namespace ui
