#pragma once
// The world of the content screens: the core's test world, online, with the reference server as
// API server and maker's site, the content screens registered, and helpers to read tables and
// alerts and to wait for the server's answers.
#include <memory>
#include <string>
#include <vector>

#include "core/net/ServerApi.h"
#include "core/session/ScreenRegistry.h"
#include "home/ContentScreens.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/core/session/CoreFixture.h"

class ContentFixture : public CoreFixture {
protected:
    // A screen of another subsystem (the home screen below the pushed ones).
    struct StandIn : ui::ViewController {};

    void SetUp() override {
        CoreFixture::SetUp();
        app->setIsReachable(1);
        registerContentScreens();
        startServer();
        ServerApi::setSiteBaseUrl(server->siteUrl());
        os::UserDefaults::standardUserDefaults().setObject(
            os::Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}), "saveAppName");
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
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->message());
        return out;
    }
    // Answers every alert on screen with its first button.
    static void dismissAlerts() {
        for (auto& a : ui::AlertView::visibleAlerts()) a->pressButtonAtIndex(0);
        ui::testing::settle();
    }
    static bool overlayShown() {
        return !ui::testing::findAll([](const ui::View& v) {
                    auto* hud = dynamic_cast<const ui::HUD*>(&v);
                    return hud && hud->isShowing() && hud->mode != ui::HUD::Mode::Text;
                }).empty();
    }
    // Until the server has had count requests to suffix and the app has taken the last reply in.
    bool answered(const std::string& suffix, size_t count = 1) {
        bool ok = waitFor([&] { return requestsTo(suffix).size() >= count && !overlayShown(); });
        waitFor([] { return false; }, 0.05);
        ui::testing::settle();
        return ok;
    }
};
