#pragma once
// What a controller shows in the navigation bar while it is on top: a title or title view, the
// left and right buttons and the back button the next controller will show.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const View::Ptr& titleView() const { return titleView_; }
    void setTitleView(View::Ptr v);
    BarButtonItem::Ptr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(BarButtonItem::Ptr item, bool animated = false);
    const std::vector<BarButtonItem::Ptr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool animated = false);
    BarButtonItem::Ptr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(BarButtonItem::Ptr item, bool animated = false);
    const std::vector<BarButtonItem::Ptr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool animated = false);
    // The back button shown by the controller pushed after this one.
    const BarButtonItem::Ptr& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItem::Ptr item);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hide, bool animated = false);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string p);

    void setChangeListener(std::function<void()> fn) { listener_ = std::move(fn); }

private:
    void changed() {
        if (listener_) listener_();
    }
    std::string title_, prompt_;
    View::Ptr titleView_;
    std::vector<BarButtonItem::Ptr> left_, right_;
    BarButtonItem::Ptr back_;
    bool hidesBack_ = false;
    std::function<void()> listener_;
};

}  // namespace ui
