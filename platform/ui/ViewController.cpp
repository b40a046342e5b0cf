/*
 * Runs a screen's life. The view is built lazily, and children are owned by the parent's children_
 * list while pointing back through a raw parent_. Modal presentation forms a chain: each presenter
 * owns its presented controller through presented_, and that controller points back through
 * presenting_. Appearance moves through Disappeared, Appearing, Appeared and Disappearing in
 * beginAppearanceTransition and endAppearanceTransition, which recurse into visibleChildren.
 * transition wraps a view swap in those calls, and presenting and dismissing pass it a swap that
 * edits the window's subviews only when the screen is shown.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cassert>

#include "platform/os/Log.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// A function-local static, so the hook exists before any caller reaches it; it starts empty, and
// the checks in beginAppearanceTransition then skip it.
ViewController::AppearanceHook& appearanceHook() {
    static ViewController::AppearanceHook hook;
    return hook;
}
}  // namespace

// Replaces the one process-wide hook; an empty function turns it off.
void ViewController::setAppearanceHook(AppearanceHook hook) { appearanceHook() = std::move(hook); }

ViewController::ViewController() { assert(os::RunLoop::isMainThread() && "controllers belong to the main thread"); }

ViewController::~ViewController() {
    // Clears the back-pointers others hold to this. The view's controller_ is cleared only when it
    // still names this, since setView on another controller may have taken the view. Each child's
    // parent_ and the presented controller's presenting_ are cleared too.
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

View::Ptr ViewController::view() {
    // loadView may be overridden to set no view, so a bare screen-sized view is the fallback and
    // viewDidLoad always finds one. viewDidLoad runs again only if the view is later set to null.
    if (!view_) {
        loadView();
        if (!view_) setView(std::make_shared<View>(Screen::bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(View::Ptr view) {
    // The old view is unlinked only if its back-pointer still names this controller.
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->controller_ = this;
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->setBackgroundColor(Color::whiteColor());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
}

void ViewController::setTitle(std::string title) {
    title_ = title;
    navigationItem().setTitle(std::move(title));
}

NavigationItem& ViewController::navigationItem() {
    // Made on first request and seeded with the current title; setTitle keeps both in step
    // afterwards.
    if (!navigationItem_) {
        navigationItem_ = std::make_unique<NavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return *navigationItem_;
}

TabBarItem& ViewController::tabBarItem() {
    // Made on first request with the title of that moment; setTitle does not change it later.
    if (!tabBarItem_) tabBarItem_ = std::make_unique<TabBarItem>(title_, nullptr, 0);
    return *tabBarItem_;
}

void ViewController::addChildViewController(const Ptr& child) {
    // Adding to the same parent again does nothing, and a child of another parent leaves it first,
    // so a controller sits in at most one children_ list. Views are not moved here.
    if (!child || child->parent_ == this) return;
    if (child->parent_) child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(child);
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    // Erasing from the parent's list may drop the last owner, so a strong reference holds this
    // until return. The parent's list owns this, so shared_from_this succeeds.
    auto keep = shared_from_this();
    auto& v = parent_->children_;
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ptr& p) { return p.get() == this; }), v.end());
    parent_ = nullptr;
}

// Starts at the parent, not at vc, and returns the nearest ancestor of type T, or null.
template <class T>
static T* findAncestor(const ViewController* vc) {
    for (ViewController* p = vc->parentViewController(); p; p = p->parentViewController())
        if (auto* t = dynamic_cast<T*>(p)) return t;
    return nullptr;
}

NavigationController* ViewController::navigationController() const { return findAncestor<NavigationController>(this); }
TabBarController* ViewController::tabBarController() const { return findAncestor<TabBarController>(this); }
SidePanelController* ViewController::sidePanelController() const { return findAncestor<SidePanelController>(this); }

Responder* ViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

ViewController* ViewController::rootAncestor() {
    ViewController* r = this;
    while (r->parent_) r = r->parent_;
    return r;
}

ViewController::Ptr ViewController::presentedViewController() const {
    // Searches this controller, then each ancestor, so a child inside a container reports what the
    // container presented.
    for (const ViewController* c = this; c; c = c->parent_)
        if (c->presented_) return c->presented_;
    return nullptr;
}

ViewController* ViewController::presentingViewController() const {
    for (const ViewController* c = this; c; c = c->parent_)
        if (c->presenting_) return c->presenting_;
    return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // Repeated begins in one direction are ignored: two begin(true) calls give one
        // viewWillAppear. The view is loaded first, and animated is kept for the did call.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        view();
        appearance_ = Appearance::Appearing;
        appearAnimated_ = animated;
        viewWillAppear(animated);
        if (auto& hook = appearanceHook()) hook(*this, true);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        appearAnimated_ = animated;
        viewWillDisappear(animated);
        if (auto& hook = appearanceHook()) hook(*this, false);
    }
    // Children follow this controller's will callback and hook, so a parent's will precedes its
    // children's.
    for (auto* c : visibleChildren()) c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    // A did callback may release the last owner. lock() yields null rather than throwing when no
    // shared_ptr owns this.
    auto keep = weak_from_this().lock();
    // Other states are left as they are, but the children are still ended.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearAnimated_);
    }
    for (auto* c : visibleChildren()) c->endAppearanceTransition();
}

void ViewController::transition(ViewController* from, ViewController* to, bool animated, const std::function<void()>& swap,
                                std::function<void()> done, TransitionStyle style) {
    // These strong references ride in finish, so both controllers live until the delayed did calls
    // run.
    std::shared_ptr<ViewController> keepFrom = from ? from->weak_from_this().lock() : nullptr;
    std::shared_ptr<ViewController> keepTo = to ? to->weak_from_this().lock() : nullptr;
    if (to) to->view();
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
    if (swap) swap();
    // Noted only for the renderer, on to's window or else from's, looked up after swap has placed
    // to's view; timing is unchanged.
    if (animated && style != TransitionStyle::None && from && to && from->isViewLoaded() && to->isViewLoaded())
        if (Window* w = to->view_->window() ? to->view_->window() : from->view_->window())
            w->noteTransition(
                {style, from->view_->viewId(), to->view_->viewId(), kTransitionDuration, os::RunLoop::main().now()});
    auto finish = [keepFrom, keepTo, from, to, done = std::move(done)] {
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
        if (done) done();
    };
    // Animated, finish runs after 0.35 s through the animation timer; otherwise it runs before
    // transition returns.
    if (animated)
        animation::after(kTransitionDuration, finish);
    else
        finish();
}

void ViewController::presentViewController(const Ptr& vc, bool animated, std::function<void()> completion) {
    if (!vc) return;
    // Presentation starts from the top of the root's presented chain: if root A presented B, a
    // child of A presenting C puts C over B.
    ViewController* p = rootAncestor();
    while (p->presented_) p = p->presented_.get();
    Window* window = p->isViewLoaded() ? p->view_->window() : nullptr;
    if (!window) {
        os::log::warning("ui: a controller whose view is not in the window presents nothing");
        return;
    }
    // A controller already presented or held by a container is refused.
    if (vc->presenting_ || vc->parent_) {
        os::log::warning("ui: a controller that is already shown cannot be presented");
        return;
    }
    // Links are set before swap, so presentedViewController answers during the will callbacks.
    p->presented_ = vc;
    vc->presenting_ = p;
    Ptr keepP = p->shared_from_this();
    // The swap lays vc's view over the whole window and removes the covered view only when it is a
    // direct subview; dismissPresented puts it back.
    auto swap = [window, p, vc] {
        View::Ptr v = vc->view();
        v->setFrame(window->bounds());
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        window->addSubview(v);
        // The covered screen leaves the window, as on the phone.
        if (p->view_ && p->view_->superview() == window) p->view_->detach();
    };
    // When p is neither appearing nor in a visible window, the views change with no appearance
    // callbacks and completion runs at once.
    bool visible = p->isAppearing() || window->isVisible();
    if (visible)
        transition(p, vc.get(), animated, swap, std::move(completion), TransitionStyle::Present);
    else {
        swap();
        if (completion) completion();
    }
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // Acts on the root of the containment tree: it dismisses what the root presented, or has the
    // root's presenter dismiss the root. With neither, only completion runs.
    ViewController* r = rootAncestor();
    if (r->presented_)
        r->dismissPresented(animated, std::move(completion));
    else if (r->presenting_)
        r->presenting_->dismissPresented(animated, std::move(completion));
    else if (completion)
        completion();
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
    Ptr first = presented_;
    if (!first) return;
    std::vector<Ptr> chain;
    // For this presenting B presenting C, chain is B, C and top is C.
    for (auto c = first; c; c = c->presented_) chain.push_back(c);
    ViewController* top = chain.back().get();
    Window* window = top->isViewLoaded() ? top->view_->window() : nullptr;
    Ptr keepSelf = shared_from_this();
    // Puts this view back where the lowest chain view sat. Window subviews X, B, C give index 1;
    // once B and C are detached, this view goes in at 1, giving X, this. The min clamps against
    // the shrunken list.
    auto swap = [this, chain, window] {
        if (!window) return;
        size_t index = window->subviews().size();
        for (auto& c : chain)
            if (c->view_ && c->view_->superview() == window) {
                auto& subs = window->subviews();
                auto it = std::find(subs.begin(), subs.end(), c->view_);
                index = std::min(index, static_cast<size_t>(it - subs.begin()));
            }
        for (auto& c : chain)
            if (c->view_) c->view_->detach();
        if (view_ && !view_->superview()) {
            view_->setFrame(window->bounds());
            window->insertSubviewAtIndex(view_, std::min(index, window->subviews().size()));
        }
    };
    // Every link is cut before the transition, so presentedViewController reads null during
    // callbacks; chain still owns the controllers.
    presented_ = nullptr;
    first->presenting_ = nullptr;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        // Screens between the top and this one were covered: they only leave.
        chain[i]->presented_ = nullptr;
        chain[i + 1]->presenting_ = nullptr;
    }
    // Capturing chain keeps the dismissed controllers alive until completion has run.
    auto done = [chain, completion = std::move(completion)] {
        if (completion) completion();
    };
    // Only the top screen gets disappearance callbacks; if it is not shown, the views change
    // silently.
    if (top->isAppearing())
        transition(top, this, animated, swap, std::move(done), TransitionStyle::Dismiss);
    else {
        swap();
        done();
    }
}

}  // namespace ui
