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
#include "tests/core/session/ScreenFixture.h"

// The home screen as the login screen sees it.
struct HomeStandIn : ui::ViewController, HomeScreen {
    void getLastLearningRecordByUser() override {}
    bool isHaveRecord(StudyFunction) override { return false; }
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

class AccountFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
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
        ScreenFixture::TearDown();
    }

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
    bool mainScreenRebuilt() const {
        auto root = std::dynamic_pointer_cast<ui::SidePanelController>(env.windowPtr()->rootViewController());
        return root && root == app->sidePanelVC();
    }
};
