#pragma once
// A tab bar controller a storyboard may name: its items get their pictures by tag and all of them
// the same insets; upright portrait only.
#include <memory>

#include "platform/ui/TabBarController.h"

class System;

class TabBarViewController : public ui::TabBarController {
public:
    // The tab bar (the controller's own).
    ui::TabBar* tabbar = nullptr;
    // Kept for the storyboard; nothing uses it.
    std::shared_ptr<System> systemBll;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override {
        return o == ui::InterfaceOrientation::Portrait;
    }
};
