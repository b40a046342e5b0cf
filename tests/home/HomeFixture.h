#pragma once
// The world of the home screens: the core's test world with the home screens registered and a
// few helpers to show a screen, read a table and see what the window shows.
#include <memory>
#include <string>
#include <vector>

#include "core/session/ScreenRegistry.h"
#include "home/HomeScreens.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/core/session/CoreFixture.h"

class HomeFixture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        registerHomeScreens();
    }

    static os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

    // The screen of identifier as its class, shown as the root of a navigation controller.
    template <class T>
    std::shared_ptr<T> showInNavigation(const std::string& identifier) {
        auto vc = ScreenRegistry::instantiateAs<T>(identifier);
        env.show(std::make_shared<ui::NavigationController>(vc));
        return vc;
    }

    // The top screen of the navigation controller that holds vc.
    static ui::ViewController::Ptr topOf(ui::ViewController& vc) {
        auto* nav = vc.navigationController();
        return nav ? nav->topViewController() : nullptr;
    }

    // The texts of a table's rows (its cells' text labels), in order.
    static std::vector<std::string> rowTexts(ui::TableView& table, int section = 0) {
        std::vector<std::string> out;
        table.layoutIfNeeded();
        for (int r = 0; r < table.numberOfRowsInSection(section); ++r)
            out.push_back(ui::testing::cellAt(table, r, section)->textLabel().text());
        return out;
    }
};
