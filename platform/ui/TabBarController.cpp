/*
 * Builds a bottom bar with one button per screen and a controller that shows the selected child's
 * view above that bar. A button tap goes through TabBar::onSelect to tapItem, which checks with
 * the delegate and then calls select. select updates selected_, the bar's highlighting and images,
 * and swaps the child views. setViewControllers clears the selection to -1 before choosing the
 * first child, so that choice always counts as a change.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/Screen.h"

namespace ui {

// The bar starts at the bottom of the screen at full width and kHeight tall. The mask keeps it
// pinned to the bottom and stretched across when the parent view resizes.
TabBar::TabBar() : View(Rect{0, Screen::bounds().height() - kHeight, Screen::bounds().width(), kHeight}) {
    setBackgroundColor(Color::blackColor());
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

void TabBar::setItems(std::vector<TabBarItem*> items) {
    // Old buttons leave the view before new ones are made. Each button's action captures its
    // position i, so onSelect reports an index into items_, not the item's tag.
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    items_ = std::move(items);
    for (size_t i = 0; i < items_.size(); ++i) {
        auto b = add<Button>(Button::Type::Custom);
        b->setTitle(items_[i]->title);
        b->setTag(items_[i]->tag);
        b->addTarget(TouchUpInside, [this, i](Control&) {
            if (onSelect) onSelect(static_cast<int>(i));
        });
        buttons_.push_back(b);
    }
    layoutSubviews();
}

void TabBar::setSelectedIndex(int i) {
    selected_ = i;
    for (size_t k = 0; k < buttons_.size(); ++k) {
        // items_ and buttons_ stay the same length because setItems fills both together. An index
        // of -1 leaves every button unselected.
        TabBarItem* item = items_[k];
        bool sel = static_cast<int>(k) == i;
        buttons_[k]->setSelected(sel);
        // A selected button uses selectedImage and falls back to image. An unselected one uses
        // unselectedImage and falls back to image.
        Image::Ptr img = sel ? (item->selectedImage ? item->selectedImage : item->image)
                             : (item->unselectedImage ? item->unselectedImage : item->image);
        buttons_[k]->setImage(img);
    }
    changed();
}

void TabBar::layoutSubviews() {
    if (buttons_.empty()) return;
    // Buttons split the width equally. For example, 320 points with 4 items gives 80-point buttons
    // at x 0, 80, 160 and 240.
    double w = bounds().width() / buttons_.size();
    for (size_t k = 0; k < buttons_.size(); ++k) {
        buttons_[k]->setFrame({k * w, 0, w, bounds().height()});
        const EdgeInsets& in = items_[k]->imageInsets;
        buttons_[k]->imageEdgeInsets = in;
    }
}

void TabBar::describe(os::Value& out) const {
    View::describe(out);
    out.set("selectedIndex", selected_);
}

TabBarController::TabBarController() {
    tabBar_ = std::make_shared<TabBar>();
    // The bar forwards taps to tapItem, so the delegate can veto a tap before the selection
    // changes.
    tabBar_->onSelect = [this](int i) { tapItem(i); };
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(v);
    // The bar is placed in the controller's own view, and the selected child gets the remaining
    // height above it.
    tabBar_->setFrame({0, v->bounds().height() - TabBar::kHeight, v->bounds().width(), TabBar::kHeight});
    if (auto sel = selectedViewController()) {
        auto sv = sel->view();
        sv->setFrame({0, 0, v->bounds().width(), v->bounds().height() - TabBar::kHeight});
        v->addSubview(sv);
    }
    // The bar is added last so it sits on top; select later inserts child views below it.
    v->addSubview(tabBar_);
}

std::vector<ViewController*> TabBarController::visibleChildren() const {
    if (auto s = selectedViewController()) return {s.get()};
    return {};
}

ViewController::Ptr TabBarController::selectedViewController() const {
    // Returns null for -1 or any out-of-range index, for example before any screens are set.
    if (selected_ < 0 || selected_ >= static_cast<int>(vcs_.size())) return nullptr;
    return vcs_[selected_];
}

void TabBarController::setViewControllers(std::vector<ViewController::Ptr> vcs, bool) {
    for (auto& v : vcs_) v->removeFromParentViewController();
    vcs_ = std::move(vcs);
    std::vector<TabBarItem*> items;
    for (auto& v : vcs_) {
        addChildViewController(v);
        items.push_back(&v->tabBarItem());
    }
    tabBar_->setItems(items);
    // Without this reset, a new list whose first index matched the old selection would hit
    // select's early return, so views would not swap and the bar would not update.
    selected_ = -1;
    select(vcs_.empty() ? -1 : 0);
}

void TabBarController::setSelectedIndex(int index) { select(index); }

void TabBarController::tapItem(int index) {
    // The delegate is held weakly; once it is gone, every tap selects. didSelect still fires when
    // the tapped tab is already selected, even though select then changes nothing.
    if (index < 0 || index >= static_cast<int>(vcs_.size())) return;
    auto d = delegate_.lock();
    if (d && !d->shouldSelectViewController(*this, *vcs_[index])) return;
    select(index);
    if (d) d->didSelectViewController(*this, *vcs_[index]);
}

void TabBarController::select(int index) {
    // Re-selecting the current index changes nothing.
    if (index == selected_) return;
    ViewController::Ptr from = selectedViewController();
    selected_ = index;
    ViewController::Ptr to = selectedViewController();
    tabBar_->setSelectedIndex(index);
    auto swap = [this, from, to] {
        // Until the controller's view is loaded the swap does nothing, because loadView adds the
        // selected child itself.
        if (!isViewLoaded()) return;
        if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
        if (to) {
            auto tv = to->view();
            Rect b = view()->bounds();
            tv->setFrame({0, 0, b.width(), b.height() - TabBar::kHeight});
            view()->insertSubviewBelow(tv, tabBar_.get());
        }
    };
    // While the controller is appearing, the swap runs inside ViewController::transition between
    // the two children; otherwise it runs at once.
    if (isAppearing())
        ViewController::transition(from.get(), to.get(), false, swap);
    else
        swap();
}

}  // namespace ui
