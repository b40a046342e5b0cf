/*
 * Builds bar button views and lays them out in two kinds of bar. makeBarItemView turns a bar item
 * into its custom view, into a styled button that forwards taps to the item, or into nothing for
 * space items. Toolbar keeps its items by shared pointer, rebuilds every view whenever any item
 * reports a change, and spreads the spare width over flexible spaces. NavigationBar reads only its
 * top item: it listens to that item and to its left and right bar items, adds a back button when
 * there is a back item and no left items, and keeps the title centred between what the sides use.
 * Views are kept per item in a map keyed by the item's raw pointer.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"

namespace ui {

View::Ptr makeBarItemView(const BarButtonItem::Ptr& item) {
    // A custom view is returned as it is and keeps its own frame.
    if (item->customView()) return item->customView();
    // Space items get no view; layout works from their width() or from the spare space.
    if (item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace ||
        item->systemItem() == BarButtonItem::SystemItem::FixedSpace)
        return nullptr;
    auto b = std::make_shared<Button>(Button::Type::Custom);
    b->setTitle(item->title());
    if (item->image()) b->setImage(item->image());
    b->titleLabel().setFont(Font::boldSystemFontOfSize(12));
    b->setEnabled(item->isEnabled());
    b->setTag(item->tag());
    // Bordered styles share the border and corner radius; Done gets its own background colour.
    if (item->style() != BarButtonItem::Style::Plain) {
        b->setBorderWidth(1);
        b->setCornerRadius(5);
        b->setBorderColor(Color::white(0.2));
        b->setBackgroundColor(item->style() == BarButtonItem::Style::Done ? Color::rgb255(40, 90, 200) : Color::white(0.35));
    }
    // The tap handler holds the item weakly, so the button never keeps its item alive, and a tap
    // after the item is gone does nothing.
    std::weak_ptr<BarButtonItem> weak = item;
    b->addTarget(TouchUpInside, [weak](Control&) {
        if (auto i = weak.lock()) i->sendAction();
    });
    // An explicit width wins; otherwise the width is title plus image width plus 16, at least 30,
    // so a title measuring 40 points with no image gives 56 and one measuring 10 gives 30.
    double w = item->width() > 0 ? item->width()
                                 : std::max(30.0, TextMeasure::sizeWithFont(item->title(), b->titleLabel().font()).width +
                                                      (item->image() ? item->image()->size().width : 0) + 16);
    b->setFrame({0, 0, w, 30});
    return b;
}

Toolbar::Toolbar() : Toolbar(Rect{0, 0, 320, 44}) {}
Toolbar::Toolbar(Rect frame) : View(frame) { setBackgroundColor(Color::rgb255(110, 130, 160)); }
// The listeners capture this, so they are cleared before the toolbar goes away.
Toolbar::~Toolbar() {
    for (auto& i : items_) i->setChangeListener(nullptr);
}

void Toolbar::setItems(std::vector<BarButtonItem::Ptr> items, bool) {
    // Old items are detached before the list is replaced, so they no longer rebuild this toolbar.
    for (auto& i : items_) i->setChangeListener(nullptr);
    items_ = std::move(items);
    for (auto& i : items_) i->setChangeListener([this] { rebuild(); });
    rebuild();
}

void Toolbar::setBarStyle(BarStyle s) {
    style_ = s;
    if (s != BarStyle::Default) setBackgroundColor(Color::blackColor());
    changed();
}

void Toolbar::rebuild() {
    // Every view is thrown away and remade, so a change to any one item rebuilds all of them.
    for (auto& [item, v] : views_)
        if (v) v->removeFromSuperview();
    views_.clear();
    for (auto& i : items_) {
        auto v = makeBarItemView(i);
        // Space items are stored with a null view, which viewForItem returns just as it does for a
        // missing entry.
        views_[i.get()] = v;
        if (v) addSubview(v);
    }
    setNeedsLayout();
    layoutSubviews();
}

View::Ptr Toolbar::viewForItem(const BarButtonItem* item) const {
    auto it = views_.find(item);
    return it == views_.end() ? nullptr : it->second;
}

void Toolbar::layoutSubviews() {
    // Fixed widths first; flexible spaces share what is left.
    double used = 0;
    int flex = 0;
    for (auto& i : items_) {
        if (i->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            ++flex;
            continue;
        }
        auto v = viewForItem(i.get());
        // Each non-flexible item takes its view's width, or its own width() when it has no view,
        // plus a 10-point gap.
        used += (v ? v->frame().width() : i->width()) + 10;
    }
    // The 12 points cover the 6-point margins; on a 320-point bar, buttons 56 and 60 wide around
    // one flexible space use 136, leaving 172, so the buttons land at x 11 and 249. A bar that is
    // too full gives its flexible spaces nothing.
    double spare = std::max(0.0, bounds().width() - 12 - used);
    double x = 6;
    for (auto& i : items_) {
        if (i->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            x += flex ? spare / flex : 0;
            continue;
        }
        auto v = viewForItem(i.get());
        double w = v ? v->frame().width() : i->width();
        // Each view sits 5 points into its slot and is centred vertically at its own height.
        if (v) v->setFrame({x + 5, (bounds().height() - v->frame().height()) / 2, w, v->frame().height()});
        x += w + 10;
    }
}

void Toolbar::describe(os::Value& out) const {
    View::describe(out);
    out.set("barStyle", static_cast<int>(style_));
}

// The default frame starts 20 points down, 320 points wide and kHeight tall.
NavigationBar::NavigationBar() : NavigationBar(Rect{0, 20, 320, kHeight}) {}
NavigationBar::NavigationBar(Rect frame) : View(frame) {
    setBackgroundColor(Color::rgb255(110, 130, 160));
    setAutoresizingMask(FlexibleWidth);
}
NavigationBar::~NavigationBar() {
    // items_ holds raw pointers, so every navigation item must still exist when the bar is
    // destroyed or given new items.
    for (auto* i : items_) i->setChangeListener(nullptr);
    for (auto& i : listened_) i->setChangeListener(nullptr);
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
    for (auto* i : items_) i->setChangeListener(nullptr);
    items_ = std::move(items);
    // Only the top item listens; items lower in the list change nothing until they are on top.
    if (auto* top = topItem()) top->setChangeListener([this] { rebuild(); });
    rebuild();
}

void NavigationBar::setBarStyle(BarStyle s) {
    style_ = s;
    // Default restores the bar colour; BlackTranslucent is black at 0.7 alpha, and other styles
    // are opaque black.
    setBackgroundColor(s == BarStyle::Default ? Color::rgb255(110, 130, 160)
                                              : Color::blackColor().withAlpha(s == BarStyle::BlackTranslucent ? 0.7 : 1));
    // Only BlackTranslucent turns translucency on; other styles leave the flag as it was.
    if (s == BarStyle::BlackTranslucent) translucent_ = true;
    changed();
}

void NavigationBar::setTranslucent(bool on) {
    translucent_ = on;
    changed();
}

std::string NavigationBar::backButtonTitle() const {
    NavigationItem* back = backItem();
    if (!back) return "";
    // The back item's own back button title comes first, then its title, then the fixed Chinese
    // word when that title is empty.
    if (back->backBarButtonItem()) return back->backBarButtonItem()->title();
    return back->title().empty() ? "返回" : back->title();  // the phone's word, in Chinese
}

View::Ptr NavigationBar::viewForItem(const BarButtonItem* item) const {
    auto it = views_.find(item);
    return it == views_.end() ? nullptr : it->second;
}

void NavigationBar::rebuild() {
    for (auto& [item, v] : views_)
        if (v) v->removeFromSuperview();
    views_.clear();
    // Bar item listeners are dropped and set again below, so items that are no longer shown stop
    // triggering rebuilds.
    for (auto& i : listened_) i->setChangeListener(nullptr);
    listened_.clear();
    if (backButton_) backButton_->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    backButton_ = titleView_ = nullptr;
    NavigationItem* top = topItem();
    // With no top item the bar is left empty.
    if (!top) {
        changed();
        return;
    }
    for (auto& i : top->leftBarButtonItems()) {
        listened_.push_back(i);
        i->setChangeListener([this] { rebuild(); });
        if (auto v = makeBarItemView(i)) {
            views_[i.get()] = v;
            addSubview(v);
        }
    }
    for (auto& i : top->rightBarButtonItems()) {
        listened_.push_back(i);
        i->setChangeListener([this] { rebuild(); });
        if (auto v = makeBarItemView(i)) {
            views_[i.get()] = v;
            addSubview(v);
        }
    }
    // The back button replaces any left items rather than joining them, and hidesBackButton
    // suppresses it.
    if (top->leftBarButtonItems().empty() && backItem() && !top->hidesBackButton()) {
        auto b = add<Button>(Button::Type::Custom);
        b->setTitle(backButtonTitle());
        b->titleLabel().setFont(Font::boldSystemFontOfSize(12));
        b->setIdentifier("backButton");
        b->setBorderWidth(1);
        b->setCornerRadius(5);
        b->setBorderColor(Color::white(0.2));
        // The back button calls onBack_ only when one is set.
        b->addTarget(TouchUpInside, [this](Control&) {
            if (onBack_) onBack_();
        });
        // The width is the title plus 24, at least 50.
        double w = std::max(50.0, TextMeasure::sizeWithFont(b->currentTitle(), b->titleLabel().font()).width + 24);
        b->setFrame({0, 0, w, 30});
        backButton_ = b;
    }
    if (top->titleView()) {
        titleView_ = top->titleView();
    } else {
        auto l = std::make_shared<Label>();
        l->setText(top->title());
        l->setFont(Font::boldSystemFontOfSize(20));
        l->setTextColor(Color::whiteColor());
        l->setTextAlignment(TextAlignment::Center);
        titleView_ = l;
    }
    // The title view is added after the buttons.
    addSubview(titleView_);
    layoutSubviews();
    changed();
}

void NavigationBar::layoutSubviews() {
    NavigationItem* top = topItem();
    if (!top) return;
    Rect b = bounds();
    // The left and right cursors start 5 points in, and each placed view moves its cursor by its
    // width plus 5.
    double left = 5, right = b.width() - 5;
    auto place = [&](const View::Ptr& v, bool fromLeft) {
        // Views taller than the bar are cut to its height, and every view is centred vertically.
        double w = v->frame().width(), h = std::min(v->frame().height(), b.height());
        if (fromLeft) {
            v->setFrame({left, (b.height() - h) / 2, w, h});
            left += w + 5;
        } else {
            v->setFrame({right - w, (b.height() - h) / 2, w, h});
            right -= w + 5;
        }
    };
    if (backButton_) place(backButton_, true);
    for (auto& i : top->leftBarButtonItems())
        if (auto v = viewForItem(i.get())) place(v, true);
    for (auto& i : top->rightBarButtonItems())
        if (auto v = viewForItem(i.get())) place(v, false);
    if (titleView_) {
        // A custom title view keeps its size and is centred on the whole bar, whatever the side
        // items cover.
        if (top->titleView()) {
            Size s = titleView_->frame().size;
            titleView_->setFrame({(b.width() - s.width) / 2, (b.height() - s.height) / 2, s.width, s.height});
        } else {
            // The label is inset equally by the wider side so its text stays centred: on a
            // 320-point bar with a 60-point back button, left reaches 70 and the label spans x 70
            // to 250.
            double side = std::max(left, b.width() - right);
            titleView_->setFrame({side, 0, std::max(0.0, b.width() - 2 * side), b.height()});
        }
    }
}

void NavigationBar::describe(os::Value& out) const {
    View::describe(out);
    out.set("barStyle", static_cast<int>(style_));
    out.set("translucent", translucent_);
    // The back button is drawn with the phone's pointed left edge.
    if (backButton_) out.set("backButton", static_cast<unsigned long long>(backButton_->viewId()));
}

}  // namespace ui
