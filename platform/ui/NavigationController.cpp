/*
 * Keeps a stack of child controllers under a navigation bar and a hidden toolbar, both built at
 * construction; the bar's items follow the stack. Push, pop and setViewControllers change the
 * stack first and then call show. show swaps the views, inside a transition while appearing and at
 * once otherwise, and afterwards removes the controllers that left and tells the delegate.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

namespace ui {

NavigationController::NavigationController() {
    // The bar sits just below the status bar and spans the screen width.
    bar_ = std::make_shared<NavigationBar>(Rect{0, Screen::kStatusBarHeight, Screen::bounds().width(), NavigationBar::kHeight});
    bar_->setBackAction([this] { popViewControllerAnimated(true); });
    toolbar_ = std::make_shared<Toolbar>(Rect{0, Screen::bounds().height() - 44, Screen::bounds().width(), 44});
    toolbar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    toolbar_->setHidden(true);
}

NavigationController::NavigationController(const ViewController::Ptr& root) : NavigationController() {
    if (root) {
        addChildViewController(root);
        stack_.push_back(root);
        syncBar();
    }
}

// Clears the bar's items, which point at navigation items owned by the stacked controllers.
NavigationController::~NavigationController() { bar_->setItems({}); }

NavigationBar& NavigationController::navigationBar() { return *bar_; }
Toolbar& NavigationController::toolbar() { return *toolbar_; }

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
    if (auto top = topViewController()) {
        auto tv = top->view();
        tv->setFrame(v->bounds());
        tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        v->addSubview(tv);
    }
    // The toolbar is added before the bar and content goes below the toolbar, so both bars stay
    // above the screens.
    v->addSubview(toolbar_);
    v->addSubview(bar_);
    bar_->setHidden(barHidden_);
}

std::vector<ViewController*> NavigationController::visibleChildren() const {
    // Only the top screen counts as a visible child.
    if (stack_.empty()) return {};
    return {stack_.back().get()};
}

ViewController::Ptr NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    // A presented controller wins, but only while the stack is not empty.
    if (auto p = presentedViewController()) return p;
    return top;
}

void NavigationController::syncBar() {
    std::vector<NavigationItem*> items;
    for (auto& vc : stack_) items.push_back(&vc->navigationItem());
    bar_->setItems(items);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    bar_->setHidden(hidden);
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    toolbar_->setHidden(hidden);
}

void NavigationController::show(ViewController* from, const ViewController::Ptr& to, bool animated,
                                std::vector<ViewController::Ptr> leaving, TransitionStyle style) {
    auto swap = [this, from, to, leaving] {
        syncBar();  // the bar follows the stack even before the view exists
        if (!isViewLoaded()) return;
        View::Ptr v = view();
        // Only views still inside this controller's view are removed, so a view placed elsewhere
        // is left alone.
        if (from && from->isViewLoaded() && from->view()->superview() == v.get()) from->view()->removeFromSuperview();
        for (auto& l : leaving)
            if (l->isViewLoaded() && l->view()->superview() == v.get()) l->view()->removeFromSuperview();
        if (to) {
            auto tv = to->view();
            tv->setFrame(v->bounds());
            tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
            v->insertSubviewBelow(tv, toolbar_.get());
        }
        syncBar();
    };
    auto d = delegate_.lock();
    // willShow is sent before any view moves.
    if (d && to) d->willShowViewController(*this, *to, animated);
    std::weak_ptr<NavigationControllerDelegate> weakDelegate = delegate_;
    auto done = [weakDelegate, to, animated, leaving, self = weakSelf<NavigationController>()] {
        auto nav = self.lock();
        // Screens that left the stack leave the controller once their transition is over.
        for (auto& l : leaving)
            if (nav && l->parentViewController() == nav.get() &&
                std::find(nav->stack_.begin(), nav->stack_.end(), l) == nav->stack_.end())
                l->removeFromParentViewController();
        // didShow is sent only if both the controller and its delegate still live when the
        // transition ends.
        auto dd = weakDelegate.lock();
        if (dd && nav && to) dd->didShowViewController(*nav, *to, animated);
    };
    // Off screen there is no animation: the swap and the cleanup run at once, in that order.
    if (isAppearing())
        ViewController::transition(from, to.get(), animated, swap, done, style);
    else {
        swap();
        done();
    }
}

void NavigationController::pushViewController(const ViewController::Ptr& vc, bool animated) {
    // Null, or a controller already in the stack, is ignored.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
    ViewController::Ptr from = topViewController();
    addChildViewController(vc);
    stack_.push_back(vc);
    show(from.get(), vc, animated, {}, TransitionStyle::Push);
}

ViewController::Ptr NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped: with fewer than two screens nothing happens and null is returned.
    if (stack_.size() < 2) return nullptr;
    ViewController::Ptr top = stack_.back();
    stack_.pop_back();
    show(top.get(), stack_.back(), animated, {top}, TransitionStyle::Pop);
    return top;
}

std::vector<ViewController::Ptr> NavigationController::popToViewController(const ViewController* vc, bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [vc](auto& p) { return p.get() == vc; });
    // A controller missing from the stack, or already on top, pops nothing.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<ViewController::Ptr> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    // The transition runs from the old top to vc, and every popped screen leaves once it ends.
    show(popped.back().get(), stack_.back(), animated, popped, TransitionStyle::Pop);
    return popped;
}

std::vector<ViewController::Ptr> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<ViewController::Ptr> vcs, bool animated) {
    ViewController::Ptr from = topViewController();
    std::vector<ViewController::Ptr> old = stack_;
    stack_ = std::move(vcs);
    for (auto& p : stack_) addChildViewController(p);
    ViewController::Ptr to = topViewController();
    // The same top means no transition: screens gone from the stack leave the controller at once.
    if (to == from) {
        for (auto& p : old)
            if (std::find(stack_.begin(), stack_.end(), p) == stack_.end()) p->removeFromParentViewController();
        syncBar();
        return;
    }
    // A screen that was in the stack comes back as by a pop; a new one comes as pushed.
    bool back = std::find(old.begin(), old.end(), to) != old.end();
    // The whole old stack is passed as leaving, but done removes only those absent from the new
    // one. Example: [A,B,C] to [A,D] pushes D, then B and C leave while A stays.
    show(from.get(), to, animated, old, back ? TransitionStyle::Pop : TransitionStyle::Push);
}

}  // namespace ui
