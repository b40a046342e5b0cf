#pragma once
// Screens behind the items of a tab bar at the bottom; one is shown at a time.
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TabBarController;

class TabBar : public View {
    QB_UI_VIEW_CLASS(TabBar)
public:
    static constexpr double kHeight = 49;
    TabBar();
    // The items shown, one per screen (owned by the screens).
    const std::vector<TabBarItem*>& items() const { return items_; }
    void setItems(std::vector<TabBarItem*> items);
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int i);
    std::function<void(int)> onSelect;
    void layoutSubviews() override;
    void describe(os::Value& out) const override;

private:
    std::vector<TabBarItem*> items_;
    std::vector<std::shared_ptr<Button>> buttons_;
    int selected_ = -1;
};

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController& tbc, ViewController& vc) { return true; }
    virtual void didSelectViewController(TabBarController& tbc, ViewController& vc) {}
};

class TabBarController : public ViewController {
public:
    TabBarController();
    const std::vector<ViewController::Ptr>& viewControllers() const { return vcs_; }
    void setViewControllers(std::vector<ViewController::Ptr> vcs, bool animated = false);
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    ViewController::Ptr selectedViewController() const;
    TabBar& tabBar() { return *tabBar_; }
    void setDelegate(const std::shared_ptr<TabBarControllerDelegate>& d) { delegate_ = d; }
    // Input: a tap on an item (asks the delegate).
    void tapItem(int index);

    void loadView() override;
    std::vector<ViewController*> visibleChildren() const override;

private:
    void select(int index);
    std::vector<ViewController::Ptr> vcs_;
    int selected_ = -1;
    std::shared_ptr<TabBar> tabBar_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
