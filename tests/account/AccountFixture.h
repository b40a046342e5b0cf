#pragma once
// The world of the account screens: the core's test world, online, with the reference server,
// the login screen registered and stand-ins for the home screen and the side menu that record
// what the account code asks of them. The saved login is cleared before and after each test.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountScreens.h"
#include "account/AccountSession.h"
#include "account/LoginViewController.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Keychain.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "tests/core/session/CoreFixture.h"

// The home screen as the login screen sees it.
struct HomeStandIn : ui::ViewController, HomeScreen {
    void getLastLearningRecordByUser() override {}
    bool isHaveRecord(int) override { return false; }
    PracticeResumeDict processingData() override { return {}; }
    void setIsUnLogon(bool on) override { isUnLogon = on; }
    bool isUnLogon = false;
};

// The side menu as the logout sees it.
struct MenuStandIn : ui::ViewController, EvenMoreMenu {
    void userLogout() override { AccountSession::logout(true); }
    void showLoggedOutHeader() override { ++headers; }
    int headers = 0;
};

struct RecordingLoginDelegate : LoginDelegate {
    void didLoginSuccess() override { ++successes; }
    int successes = 0;
};

class AccountFixture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        app->setIsReachable(1);
        registerAccountScreens();
        ScreenRegistry::registerScreen("sidebar", [] { return std::make_shared<HomeStandIn>(); });
        ScreenRegistry::registerScreen("evenmore", [] { return std::make_shared<MenuStandIn>(); });
        ScreenRegistry::registerScreen("subjectHome", [] { return std::make_shared<ui::ViewController>(); });
        defaults().setObject(os::Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}), "saveAppName");
        clearSavedLogin();
        startServer();
    }
    void TearDown() override {
        clearSavedLogin();
        CoreFixture::TearDown();
    }

    static os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }
    static bool keychainAvailable() {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return bus && *bus;
    }
    static void clearSavedLogin() {
        if (keychainAvailable()) os::Keychain::reset(AppDelegate::kKeychainService);
    }

    // A new login screen, not shown.
    static std::shared_ptr<LoginViewController> makeLogin() {
        return ScreenRegistry::instantiateAs<LoginViewController>(LoginViewController::kIdentifier);
    }
    // Types the account into a shown login screen and presses its button.
    static void signIn(LoginViewController& vc, const std::string& name, const std::string& password) {
        ui::testing::clearAndType(*vc.usernameField(), name);
        ui::testing::clearAndType(*vc.pwdField(), password);
        ui::testing::tap(*ui::testing::findByIdentifier("loginButton"));
    }
    // Whether a progress overlay (not a toast) is on the window.
    static bool overlayShown() {
        return !ui::testing::findAll([](const ui::View& v) {
                    auto* hud = dynamic_cast<const ui::HUD*>(&v);
                    return hud && hud->isShowing() && hud->mode != ui::HUD::Mode::Text;
                }).empty();
    }
    // Until the server has answered a request to suffix (count of them) and the app has taken the
    // reply in: no overlay left, then a few more turns of the loop in real time.
    bool answered(const std::string& suffix, size_t count = 1) {
        bool ok = waitFor([&] { return requestsTo(suffix).size() >= count && !overlayShown(); });
        waitFor([] { return false; }, 0.05);
        return ok;
    }
    // The toast on the window, or "".
    static std::string toast() {
        auto all = ui::testing::findAll([](const ui::View& v) {
            auto* hud = dynamic_cast<const ui::HUD*>(&v);
            return hud && hud->isShowing() && hud->mode == ui::HUD::Mode::Text;
        });
        return all.empty() ? "" : std::static_pointer_cast<ui::HUD>(all.front())->labelText;
    }

    // Answers every alert on screen with its first button.
    static void dismissAlerts() {
        for (auto& a : ui::AlertView::visibleAlerts()) a->pressButtonAtIndex(0);
        ui::testing::settle();
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->message());
        return out;
    }
    bool mainScreenRebuilt() const {
        auto root = std::dynamic_pointer_cast<ui::SidePanelController>(env.windowPtr()->rootViewController());
        return root && root == app->sidePanelVC();
    }
};
