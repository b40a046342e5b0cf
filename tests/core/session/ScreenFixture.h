#pragma once
// The core's test world for screens that talk to the server: what their tests read off the
// window (rows, alerts, the progress overlay, the toast) and a wait for the server's answer.
#include <memory>
#include <string>
#include <vector>

#include "platform/os/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/core/session/CoreFixture.h"

class ScreenFixture : public CoreFixture {
protected:
    static os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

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

    // Whether a progress overlay (not a toast) is showing.
    static bool overlayShown() {
        return !ui::testing::findAll([](const ui::View& v) {
                    auto* hud = dynamic_cast<const ui::HUD*>(&v);
                    return hud && hud->isShowing() && hud->mode != ui::HUD::Mode::Text;
                }).empty();
    }
    // The toast on the window, or "".
    static std::string toast() {
        auto all = ui::testing::findAll([](const ui::View& v) {
            auto* hud = dynamic_cast<const ui::HUD*>(&v);
            return hud && hud->isShowing() && hud->mode == ui::HUD::Mode::Text;
        });
        return all.empty() ? "" : std::static_pointer_cast<ui::HUD>(all.front())->labelText;
    }
    // Until the server has had count requests to suffix and the app has taken the last reply in:
    // no overlay left, then a few more turns of the loop in real time.
    bool answered(const std::string& suffix, size_t count = 1) {
        bool ok = waitFor([&] { return requestsTo(suffix).size() >= count && !overlayShown(); });
        waitFor([] { return false; }, 0.05);
        ui::testing::settle();
        return ok;
    }
};
