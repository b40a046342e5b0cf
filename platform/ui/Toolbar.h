#pragma once
// A toolbar of bar button items, and the navigation bar that shows the top navigation item
// (title or title view, left and right items, the back button). Both draw each item as a
// button (or its custom view), so taps reach the items' actions.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

enum class BarStyle { Default, Black, BlackOpaque = Black, BlackTranslucent };

class Toolbar : public View {
    QB_UI_VIEW_CLASS(Toolbar)
public:
    Toolbar();
    explicit Toolbar(Rect frame);
    ~Toolbar() override;

    const std::vector<BarButtonItem::Ptr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItem::Ptr> items, bool animated = false);
    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle s);
    bool translucent = false;
    Color tintColor;

    // The view that shows an item (its custom view or the button made for it).
    View::Ptr viewForItem(const BarButtonItem* item) const;
    void layoutSubviews() override;
    void describe(os::Value& out) const override;

private:
    void rebuild();
    std::vector<BarButtonItem::Ptr> items_;
    std::map<const BarButtonItem*, View::Ptr> views_;
    BarStyle style_ = BarStyle::Default;
};

class NavigationBar : public View {
    QB_UI_VIEW_CLASS(NavigationBar)
public:
    static constexpr double kHeight = 44;
    NavigationBar();
    explicit NavigationBar(Rect frame);
    ~NavigationBar() override;

    // The stack of items; the last is shown.
    void setItems(std::vector<NavigationItem*> items);
    NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
    NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle s);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);
    Color tintColor;
    Image::Ptr backgroundImage;

    // The back button's title ("返回" when the item below has no title), and what it does.
    std::string backButtonTitle() const;
    void setBackAction(std::function<void()> fn) { onBack_ = std::move(fn); }
    // The views shown for the current items.
    View::Ptr backButtonView() const { return backButton_; }
    View::Ptr viewForItem(const BarButtonItem* item) const;
    View::Ptr titleView() const { return titleView_; }

    void layoutSubviews() override;
    void describe(os::Value& out) const override;

private:
    void rebuild();
    std::vector<NavigationItem*> items_;
    std::map<const BarButtonItem*, View::Ptr> views_;
    std::vector<BarButtonItem::Ptr> listened_;
    View::Ptr backButton_, titleView_;
    BarStyle style_ = BarStyle::Default;
    bool translucent_ = false;
    std::function<void()> onBack_;
};

// The view a bar shows for an item: its custom view, or a button calling its action.
View::Ptr makeBarItemView(const BarButtonItem::Ptr& item);

}  // namespace ui
