/*
 * Builds bar button items and the navigation item's settings. Every setter here stores its value
 * and then calls changed(), which runs the change listener if one is set, so the bar showing the
 * item redraws. sendAction runs the item's action, but only while the item is enabled and has an
 * action.
 */
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

namespace ui {

BarButtonItem::BarButtonItem(std::string title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(Image::Ptr image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(View::Ptr customView) : customView_(std::move(customView)) {}
// Done and Save also take the Done style. Kinds the switch does not name keep an empty title and
// the Plain style; FlexibleSpace is one of them.
BarButtonItem::BarButtonItem(SystemItem item, Action action) : systemItem_(item), action_(std::move(action)) {
    // The phone's own words, in the app's language (Chinese).
    switch (item) {
        case SystemItem::Done:
            title_ = "完成";
            style_ = Style::Done;
            break;
        case SystemItem::Cancel: title_ = "取消"; break;
        case SystemItem::Edit: title_ = "编辑"; break;
        case SystemItem::Save:
            title_ = "存储";
            style_ = Style::Done;
            break;
        default: break;
    }
}

// No setter compares the new value with the old one, so every call notifies the listener, even
// when the value is unchanged.
void BarButtonItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void BarButtonItem::setImage(Image::Ptr img) {
    image_ = std::move(img);
    changed();
}
void BarButtonItem::setStyle(Style s) {
    style_ = s;
    changed();
}
void BarButtonItem::setCustomView(View::Ptr v) {
    customView_ = std::move(v);
    changed();
}
void BarButtonItem::setEnabled(bool on) {
    enabled_ = on;
    changed();
}
void BarButtonItem::setWidth(double w) {
    width_ = w;
    changed();
}

void BarButtonItem::sendAction() {
    if (!enabled_ || !action_) return;
    // A strong reference keeps the item alive if the action drops the last owner's reference.
    // weak_from_this() is empty when no shared_ptr owns the item, and then lock() yields null.
    auto keep = weak_from_this().lock();
    // The action is copied before it is called, so an action that calls setAction does not destroy
    // the function object that is running.
    auto a = action_;
    a(*this);
}

void NavigationItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void NavigationItem::setTitleView(View::Ptr v) {
    titleView_ = std::move(v);
    changed();
}
// A null item clears the left items; a non-null item leaves exactly one. The right-side setter
// works the same way.
void NavigationItem::setLeftBarButtonItem(BarButtonItem::Ptr item, bool) {
    left_.clear();
    if (item) left_.push_back(std::move(item));
    changed();
}
void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool) {
    left_ = std::move(items);
    changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItem::Ptr item, bool) {
    right_.clear();
    if (item) right_.push_back(std::move(item));
    changed();
}
void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool) {
    right_ = std::move(items);
    changed();
}
void NavigationItem::setBackBarButtonItem(BarButtonItem::Ptr item) {
    back_ = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool hide, bool) {
    hidesBack_ = hide;
    changed();
}
void NavigationItem::setPrompt(std::string p) {
    prompt_ = std::move(p);
    changed();
}

}  // namespace ui
