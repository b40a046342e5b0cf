#pragma once
// The core's test world for screens that talk to the server: what their tests read off the
// window (rows, alerts, the progress overlay, the toast) and a wait for the server's answer.
#include <functional>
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

    // The messages of the alerts on screen now, without waiting.
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->message());
        return out;
    }
    // Until an alert shows: the front-most one (null when none came). It stays up.
    static std::shared_ptr<ui::AlertView> waitForAlert(double seconds = 10) {
        waitFor([] { return ui::testing::visibleAlert() != nullptr; }, seconds);
        return ui::testing::visibleAlert();
    }
    // Until an alert shows: "title|message" ("" when none came). It stays up.
    static std::string alertText(double seconds = 10) {
        auto a = waitForAlert(seconds);
        return a ? a->title() + "|" + a->message() : "";
    }
    // Until an alert shows: its message ("" when none came). It stays up.
    static std::string alertMessage() {
        auto a = waitForAlert();
        return a ? a->message() : "";
    }
    // Until an alert shows: its message ("(none)" when none came), then every alert is answered
    // with its first button.
    static std::string nextAlert() {
        auto messages = waitForAlert() ? alertMessages() : std::vector<std::string>{};
        dismissAlerts();
        return messages.empty() ? "(none)" : messages.back();
    }
    // Answers every alert on screen with its first button (its action runs).
    static void dismissAlerts() {
        for (auto& a : ui::AlertView::visibleAlerts()) a->pressButtonAtIndex(0);
        ui::testing::settle();
    }
    // Presses the front-most alert's button of that title and lets the alert go.
    static void pressAlert(const std::string& button) {
        ui::testing::pressAlertButton(button);
        ui::testing::settle();
    }
    // Takes every alert off the screen as the app's code does, no button's action running.
    static void closeAlerts() {
        while (auto alert = ui::testing::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
    }

    // The toast on the window (a showing text-only overlay), or "".
    static std::string toast() {
        auto all = ui::testing::findAll([](const ui::View& v) {
            auto* hud = dynamic_cast<const ui::HUD*>(&v);
            return hud && hud->isShowing() && hud->look().mode == ui::HUD::Mode::Text;
        });
        return all.empty() ? "" : std::static_pointer_cast<ui::HUD>(all.front())->look().labelText;
    }
    // Until the server has had count requests to suffix and the app has taken the replies in: none
    // still on its way, no overlay left.
    bool answered(const std::string& suffix, size_t count = 1) {
        return answeredOnceSent([&] { return requestsTo(suffix).size() >= count; });
    }
    // The same once sent() says a server had the requests (one in front of the reference server).
    static bool answeredOnceSent(const std::function<bool()>& sent) {
        bool ok = waitFor([&] { return sent() && AbstractService::requestsInFlight() == 0 && !overlayShown(); });
        ui::testing::settle();
        return ok;
    }
};
