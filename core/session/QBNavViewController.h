#pragma once
// The navigation controller of the screens the side menu presents: upright portrait only.
#include "platform/ui/NavigationController.h"

class QBNavViewController : public ui::NavigationController {
public:
    using ui::NavigationController::NavigationController;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override {
        return o == ui::InterfaceOrientation::Portrait;
    }
    bool shouldAutorotate() override { return false; }
    unsigned supportedInterfaceOrientations() override { return ui::MaskPortrait; }
};
