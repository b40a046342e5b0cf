#pragma once
// A button of a navigation bar or toolbar: a title or picture, a style, or a custom view; the
// flexible and fixed spaces of a toolbar. The action runs when it is tapped.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;
    using Ptr = std::shared_ptr<BarButtonItem>;
    enum class Style { Plain, Bordered, Done };
    enum class SystemItem {
        None,
        FlexibleSpace,
        FixedSpace,
        Done,
        Cancel,
        Edit,
        Save,
        Add,
        Refresh,
        Action,
        Stop,
        Search,
        Trash,
        Reply
    };

    BarButtonItem() = default;
    BarButtonItem(std::string title, Style style, Action action = {});
    BarButtonItem(Image::Ptr image, Style style, Action action = {});
    explicit BarButtonItem(View::Ptr customView);
    explicit BarButtonItem(SystemItem item, Action action = {});
    static Ptr flexibleSpace() { return std::make_shared<BarButtonItem>(SystemItem::FlexibleSpace); }

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const Image::Ptr& image() const { return image_; }
    void setImage(Image::Ptr img);
    Style style() const { return style_; }
    void setStyle(Style s);
    SystemItem systemItem() const { return systemItem_; }
    const View::Ptr& customView() const { return customView_; }
    void setCustomView(View::Ptr v);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    double width() const { return width_; }
    void setWidth(double w);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void setAction(Action a) { action_ = std::move(a); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // What a tap does: the action when enabled (tests and the bars call it).
    void sendAction();

    // The bar showing this item redraws when it changes.
    void setChangeListener(std::function<void()> fn) { listener_ = std::move(fn); }

private:
    void changed() {
        if (listener_) listener_();
    }
    std::string title_;
    Image::Ptr image_;
    Style style_ = Style::Plain;
    SystemItem systemItem_ = SystemItem::None;
    View::Ptr customView_;
    bool enabled_ = true;
    double width_ = 0;
    int tag_ = 0;
    Action action_;
    std::function<void()> listener_;
};

}  // namespace ui
