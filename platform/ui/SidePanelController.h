#pragma once
// A container with a centre panel and a left panel under it: showing the left panel slides the
// centre aside. The centre's root screen gets a menu button that toggles the left panel.
#include <functional>
#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ui {

class SidePanelController : public ViewController {
public:
    enum class State { CenterVisible, LeftVisible };
    static constexpr double kLeftWidth = 256;

    SidePanelController();
    ~SidePanelController() override;

    ViewController::Ptr centerPanel() const { return center_; }
    void setCenterPanel(const ViewController::Ptr& vc);
    ViewController::Ptr leftPanel() const { return left_; }
    void setLeftPanel(const ViewController::Ptr& vc);
    State state() const { return state_; }
    void showLeftPanelAnimated(bool animated);
    void showCenterPanelAnimated(bool animated);
    void toggleLeftPanel();

    // The container's standard menu picture (three bars).
    static Image::Ptr defaultImage();
    // Runs for every container as the last step of loading its view.
    static void setDidLoadHook(std::function<void(SidePanelController&)> hook);

    void loadView() override;
    void viewDidLoad() override;
    std::vector<ViewController*> visibleChildren() const override;

private:
    void placeCenter();
    void placeCover();
    void addMenuButton();
    ViewController::Ptr center_, left_;
    View::Ptr cover_;
    State state_ = State::CenterVisible;
};

}  // namespace ui
