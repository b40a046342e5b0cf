#pragma once
// The world of the account forms: the core's test world, online, with the reference server as API
// and verification server, the account screens registered over a navigation controller, and
// stand-ins for the screens of other subsystems they open (the sign-in screen, the web page).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountScreens.h"
#include "account/AccountSession.h"
#include "account/AccountSettings.h"
#include "account/Center.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "core/session/User.h"
#include "home/content/ContentScreens.h"
#include "platform/os/Keychain.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tests/core/session/ScreenFixture.h"

// The sign-in screen as the account forms see it: its form's two fields.
struct LoginStandIn : ui::ViewController, LoginScreen {
    void viewDidLoad() override {
        for (const char* id : {"usernameField", "pwdField"}) {
            auto f = std::make_shared<ui::TextField>(ui::Rect(20, 20, 280, 36));
            f->setIdentifier(id);
            f->setText("saved");
            view()->addSubview(f);
        }
    }
    std::string field(const char* id) {
        for (auto& v : view()->subviews())
            if (v->identifier() == id) return std::static_pointer_cast<ui::TextField>(v)->text();
        return "";
    }
    void setIsStolen(bool on) override { stolen = on; }
    bool stolen = false;
};

struct CountingMenu : ui::ViewController, EvenMoreMenu {
    void userLogout() override {
        ++logouts;
        QBHelper::getAppdelegate()->userSession().erase("userInfo");
    }
    int logouts = 0;
};

struct LoginRecorder : CallLog, UserDelegate {
    void didLogin(bool ok, const os::Value& json) override { add("didLogin", ok, json); }
};

class AccountFormFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        app->setIsReachable(1);
        registerAccountScreens();
        registerContentScreens();
        ScreenRegistry::registerScreen("login", [] { return std::make_shared<LoginStandIn>(); });
        os::UserDefaults::standardUserDefaults().setObject(os::Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                           "saveAppName");
        startServer();
        ServerApi::setVerifyBaseUrl(server->verifyBaseUrl());
        AccountSettings::setMobileSiteUrl(server->mobileSiteUrl());
        menu = std::make_shared<CountingMenu>();
        app->setEvenMoreVC(menu);
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        env.window().setRootViewController(nav);
        ui::testing::settle();
    }
    void TearDown() override {
        AccountSettings::reset();
        ScreenFixture::TearDown();
    }

    static bool keychainAvailable() {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return bus && *bus;
    }
    static void clearSavedLogin() {
        if (keychainAvailable()) os::Keychain::reset(AppDelegate::kKeychainService);
    }

    // Whether the server takes the account and password (a login of its own, outside the session).
    bool canSignIn(const std::string& name, const std::string& password) {
        auto rec = std::make_shared<LoginRecorder>();
        auto user = std::make_shared<User>();
        user->setDelegate(rec);
        user->login(os::Value::object({{"UserName", name}, {"Pwd", password}}).toJson());
        bool ok = nextCall(*rec).ok;
        ui::testing::settle();
        return ok;
    }
    // Signs in as a sign-in does: the session's cookie, "userInfo" with "Pwd" and the details.
    void signInAs(const std::string& name, const std::string& password) {
        auto rec = std::make_shared<LoginRecorder>();
        auto user = std::make_shared<User>();
        user->setDelegate(rec);
        user->login(os::Value::object({{"UserName", name}, {"Pwd", password}}).toJson());
        const auto& call = nextCall(*rec);
        ASSERT_TRUE(call.ok);
        os::Value info = call.json["Body"];
        info.set("Pwd", password);
        auto details = Center().getPersonalDetails();
        for (const char* k : {"NickName", "Address", "Birthday", "Sex", "Tel", "Email"}) info.set(k, details["Body"][k]);
        app->userSession().set("userInfo", info);
        ui::testing::settle();
        server->clearRecords();
    }

    template <class T>
    std::shared_ptr<T> push(const std::string& identifier) {
        auto vc = ScreenRegistry::instantiateAs<T>(identifier);
        nav->pushViewController(vc, false);
        ui::testing::settle();
        return vc;
    }

    // The JSON body of the last request to suffix.
    os::Value lastBody(const std::string& suffix) {
        auto r = requestsTo(suffix);
        return r.empty() ? os::Value() : os::Value::parseJson(r.back().body).value_or(os::Value());
    }
    // The API server stops answering (no reply comes), then answers again.
    void dropReplies() { ServerApi::setApiBaseUrl("http://127.0.0.1:1/api/"); }
    void answerAgain() { ServerApi::setApiBaseUrl(server->apiBaseUrl()); }

    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<CountingMenu> menu;
};
