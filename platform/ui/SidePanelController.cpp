/*
 * Manages a black full-screen view holding a left panel, kLeftWidth wide and at the bottom of the
 * subview stack, and a centre panel placed at x 0 or shifted right by kLeftWidth according to
 * state_. Each state change updates state_ first and then runs a swap step, either inside
 * ViewController::transition while the container is appearing or directly. placeCenter reapplies
 * the centre frame and the tap cover from state_. Setting a centre adds a menu button to its root
 * screen and returns the container to CenterVisible, and a process-wide hook runs after every
 * viewDidLoad.
 */
#include "platform/ui/SidePanelController.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace ui {

namespace {
std::function<void(SidePanelController&)>& hook() {
    // Function-local static: one hook shared by every container, created on first call.
    static std::function<void(SidePanelController&)> h;
    return h;
}
}  // namespace

SidePanelController::SidePanelController() = default;
SidePanelController::~SidePanelController() = default;

// Replaces any earlier hook; an empty function turns it off, since viewDidLoad checks it before
// calling.
void SidePanelController::setDidLoadHook(std::function<void(SidePanelController&)> h) { hook() = std::move(h); }

Image::Ptr SidePanelController::defaultImage() {
    static Image::Ptr img = [] {
        const int w = 20, h = 13;
        std::vector<std::uint8_t> px(w * h * 4, 0);
        // Three white, opaque bars two pixels tall (rows 0–1, 6–7, 11–12) on a transparent 20 by
        // 13 image, built once and shared.
        for (int y : {0, 1, 6, 7, 11, 12})
            for (int x = 0; x < w; ++x) {
                auto* p = &px[(y * w + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        return Image::fromPixels(w, h, std::move(px), 1.0);
    }();
    return img;
}

void SidePanelController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->setBackgroundColor(Color::blackColor());
    setView(v);
}

void SidePanelController::viewDidLoad() {
    if (left_) {
        auto lv = left_->view();
        // Full height, fixed width, hidden unless the state already shows it.
        lv->setFrame({0, 0, kLeftWidth, view()->bounds().height()});
        lv->setAutoresizingMask(FlexibleHeight);
        lv->setHidden(state_ != State::LeftVisible);
        // Index 0 keeps the left panel beneath the centre, so the centre covers it until it slides
        // aside.
        view()->insertSubviewAtIndex(lv, 0);
    }
    if (center_) {
        view()->addSubview(center_->view());
        placeCenter();
    }
    // Runs last, after both children are in place.
    if (hook()) hook()(*this);
}

void SidePanelController::placeCenter() {
    if (!center_ || !isViewLoaded()) return;
    Rect b = view()->bounds();
    // Example: in a 320-wide view in LeftVisible, the centre's frame starts at x 256 and stays 320
    // wide, so only 64 points of it remain on screen.
    center_->view()->setFrame({state_ == State::LeftVisible ? kLeftWidth : 0, 0, b.width(), b.height()});
    center_->view()->setAutoresizingMask(FlexibleHeight);
    // The cover must follow every move of the centre.
    placeCover();
}

// While the left panel shows, the strip of the centre beside it takes touches only to close the
// panel: nothing of the centre's own reacts behind the menu.
void SidePanelController::placeCover() {
    // The cover is only detached, not released, so it is reused the next time the panel opens.
    if (state_ != State::LeftVisible || !center_) {
        if (cover_) cover_->removeFromSuperview();
        return;
    }
    if (!cover_) {
        cover_ = std::make_shared<View>();
        cover_->setIdentifier("sidePanelCover");
        // Weak, so the tap closure held by the cover never keeps the controller alive.
        auto weak = weakSelf<SidePanelController>();
        cover_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto s = weak.lock()) s->showCenterPanelAnimated(true);
        }));
    }
    // Matches the centre's frame and is added after the centre view, so it lies above it.
    cover_->setFrame(center_->view()->frame());
    view()->addSubview(cover_);
}

void SidePanelController::addMenuButton() {
    // For a navigation controller, the button goes on its first screen, and an empty stack gets
    // none.
    auto* nav = dynamic_cast<NavigationController*>(center_.get());
    ViewController* root = nav ? (nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get())
                               : center_.get();
    // An existing left button is never replaced.
    if (!root || root->navigationItem().leftBarButtonItem()) return;
    auto weak = weakSelf<SidePanelController>();
    root->navigationItem().setLeftBarButtonItem(
        std::make_shared<BarButtonItem>(defaultImage(), BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
            if (auto s = weak.lock()) s->toggleLeftPanel();
        }));
}

std::vector<ViewController*> SidePanelController::visibleChildren() const {
    std::vector<ViewController*> out;
    if (center_) out.push_back(center_.get());
    // The left panel counts as visible only while it is shown.
    if (left_ && state_ == State::LeftVisible) out.push_back(left_.get());
    return out;
}

void SidePanelController::setCenterPanel(const ViewController::Ptr& vc) {
    // Setting the same centre again does nothing, not even resetting the state.
    if (vc == center_) return;
    ViewController::Ptr old = center_;
    center_ = vc;
    if (vc) addChildViewController(vc);
    if (vc) addMenuButton();
    auto swap = [this, old, vc] {
        if (!isViewLoaded()) return;
        // The old view is detached only if loaded, so it is never loaded just to be removed.
        if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
        if (vc) {
            view()->addSubview(vc->view());
            placeCenter();
        }
    };
    auto done = [old, vc, this] {
        // Skipped when old has become the centre again by the time this runs, so a live centre is
        // never detached from its parent.
        if (old && old != center_) old->removeFromParentViewController();
    };
    // A transition is used only while the container is appearing; otherwise the swap is immediate.
    if (isAppearing())
        ViewController::transition(old.get(), vc.get(), false, swap, done);
    else {
        swap();
        done();
    }
    // swap placed the centre under the previous state, so it is placed again under CenterVisible.
    state_ = State::CenterVisible;
    placeCenter();
}

void SidePanelController::setLeftPanel(const ViewController::Ptr& vc) {
    if (vc == left_) return;
    // The old left panel leaves both the view tree and the child list before the new one is set.
    if (left_) {
        if (left_->isViewLoaded()) left_->view()->removeFromSuperview();
        left_->removeFromParentViewController();
    }
    left_ = vc;
    if (!vc) return;
    addChildViewController(vc);
    // When the view is not loaded yet, viewDidLoad inserts the panel later.
    if (isViewLoaded()) {
        auto lv = vc->view();
        lv->setFrame({0, 0, kLeftWidth, view()->bounds().height()});
        lv->setHidden(state_ != State::LeftVisible);
        view()->insertSubviewAtIndex(lv, 0);
    }
}

void SidePanelController::showLeftPanelAnimated(bool animated) {
    // No-op without a left panel or when it already shows.
    if (!left_ || state_ == State::LeftVisible) return;
    // Set before swap so placeCenter inside it shifts the centre and adds the cover.
    state_ = State::LeftVisible;
    auto swap = [this] {
        if (!isViewLoaded()) return;
        left_->view()->setHidden(false);
        placeCenter();
    };
    if (isAppearing())
        ViewController::transition(nullptr, left_.get(), animated, swap);
    else
        swap();
}

void SidePanelController::showCenterPanelAnimated(bool animated) {
    if (state_ == State::CenterVisible) return;
    state_ = State::CenterVisible;
    // Taken before swap; a transition runs only when there is a left panel to move away from.
    ViewController* left = left_.get();
    auto swap = [this] {
        placeCenter();
        if (left_ && left_->isViewLoaded()) left_->view()->setHidden(true);
    };
    if (isAppearing() && left)
        ViewController::transition(left, nullptr, animated, swap);
    else
        swap();
}

void SidePanelController::toggleLeftPanel() {
    // Toggling from the menu button or elsewhere always animates.
    if (state_ == State::LeftVisible)
        showCenterPanelAnimated(true);
    else
        showLeftPanelAnimated(true);
}

}  // namespace ui
