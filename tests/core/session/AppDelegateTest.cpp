/*
 * Tests the application delegate's launch and its session duties inside the CoreFixture world.
 * Each test registers three stub screens, then start() puts a new AppDelegate on the shared
 * application and launches it, as a fresh run would. The tests check what launch resets and
 * installs: analytics, status bar, signal handlers, reachability, default settings and the root
 * screen. They also check how a saved subject picks a side-panel root, how the offline alert and
 * its retry follow reachability changes, and how the ten-hour re-login timer posts to the test
 * server. Settings and keychain entries live in shared stores, so each test seeds them before
 * calling start().
 */
#include <csignal>
#include <cmath>

#include "core/session/ScreenRegistry.h"
#include "platform/os/Analytics.h"
#include "platform/os/Application.h"
#include "platform/os/Bundle.h"
#include "platform/os/Keychain.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/SidePanelController.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

namespace {

// Stub screen returned by every registered factory, so a dynamic cast tells a registry-built root
// apart from any other view controller.
struct Screen : ui::ViewController {};

class AppDelegateTest : public CoreFixture {
protected:
    // Analytics is reset so that started() reflects only this test's launch. "series" becomes the
    // initial screen, which a test may replace before start().
    void SetUp() override {
        CoreFixture::SetUp();
        os::Analytics::reset();
        for (const char* id : {"series", "sidebar", "evenmore"})
            ScreenRegistry::registerScreen(id, [] { return std::make_shared<Screen>(); });
        ScreenRegistry::setInitialScreen("series");
    }
    static os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }
    // A start of the application with a new delegate, as a new run would have.
    std::shared_ptr<AppDelegate> start() {
        // Clearing the root first means any root seen after launch was set by this launch, not
        // left over from the fixture or an earlier start().
        env.window().setRootViewController(nullptr);
        auto fresh = std::make_shared<AppDelegate>();
        ui::Application::sharedApplication().setDelegate(fresh);
        // app is repointed so the fixture's accessors and its TearDown act on the delegate just
        // launched.
        app = fresh;
        EXPECT_TRUE(ui::Application::sharedApplication().launch());
        return fresh;
    }
    // Number of login requests the test server has received so far; the re-login test compares it
    // against running totals.
    int logins() const { return static_cast<int>(requestsTo("/User/login").size()); }
    // Keychain steps run only when a session bus address is in the environment; without one they
    // are skipped rather than failed.
    static bool keychainAvailable() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }
};

TEST_F(AppDelegateTest, StartUpWithoutSubjectShowsTheFirstScreen) {
    // A non-default font size and a stored password are planted so the test can see launch
    // overwrite the first and remove the second.
    defaults().setObject("超大", "fontSize");
    if (keychainAvailable()) {
        ASSERT_TRUE(os::Keychain::write(AppDelegate::kKeychainService, "student1", "Pass1234"));
    }
    auto& ui = ui::Application::sharedApplication();
    // Made visible here so the later false shows that launch hides it.
    ui.setNetworkActivityIndicatorVisible(true);

    start();
    EXPECT_FALSE(ui.isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(os::Analytics::started());
    EXPECT_EQ(ui.statusBarStyle(), ui::StatusBarStyle::LightContent);
    // Passing a null new action to sigaction only reads the installed handler: SIGSEGV must reach
    // the crash hook and SIGPIPE must be ignored.
    struct sigaction sa {};
    sigaction(SIGSEGV, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, &QBUncaughtExceptionHandler::signalHook);
    sigaction(SIGPIPE, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
    ASSERT_TRUE(app->hostReach());
    // No offline status was forced, so the reachability flag is 1.
    EXPECT_EQ(app->isReachable(), 1);
    EXPECT_EQ(app->status(), 0) << "no change reported yet";
    EXPECT_TRUE(app->isFirstOpenMain());
    EXPECT_EQ(app->userSession().values(), Value::object());
    EXPECT_TRUE(app->downSession().values.empty());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // The default settings were copied over what was there.
    EXPECT_EQ(defaults().stringForKey("fontSize"), "中号（默认）");
    EXPECT_EQ(defaults().integerForKey("browseTime"), 3);
    if (keychainAvailable()) {
        EXPECT_FALSE(os::Keychain::read(AppDelegate::kKeychainService));
    }
    // With no saved subject, the root comes from the registry's initial screen and carries that id
    // as its storyboard identifier.
    EXPECT_TRUE(std::dynamic_pointer_cast<Screen>(env.window().rootViewController()));
    EXPECT_EQ(env.window().rootViewController()->storyboardIdentifier(), "series");
}

TEST_F(AppDelegateTest, SettingsAreSeededAtEveryStartUntilTheIntroductionIsDone) {
    struct Step {
        Value isFirstOpen;
        const char* fontSizeAfterStart;
    };
    // Each step pairs an isFirstOpen value with the font size expected after launch. Unset or
    // false reseeds the default over the planted size; true or 1 keeps the planted size.
    const Step steps[] = {{Value(), "中号（默认）"}, {false, "中号（默认）"}, {true, "大号"}, {1, "大号"}};
    for (const auto& s : steps) {
        defaults().setObject(s.isFirstOpen, "isFirstOpen");
        defaults().setObject("大号", "fontSize");
        start();
        // The flag's JSON labels a failing step.
        EXPECT_EQ(defaults().stringForKey("fontSize"), s.fontSizeAfterStart) << s.isFirstOpen.toJson();
    }
}

TEST_F(AppDelegateTest, SavedSubjectBuildsTheSidePanelRoot) {
    struct Case {
        const char* value;
        bool sidePanel;
    };
    // A plain subject value yields a side-panel root that is also the delegate's sidePanelVC; a
    // value holding a path separator yields neither.
    const Case cases[] = {{"quenlowcore", true}, {"../quenlowcore", false}};
    for (const auto& c : cases) {
        // saveAppName is stored as a Key/Value object, and only Value differs between the cases.
        defaults().setObject(Value::object({{"Key", "英语"}, {"Value", c.value}}), "saveAppName");
        start();
        auto root = env.window().rootViewController();
        EXPECT_EQ(std::dynamic_pointer_cast<ui::SidePanelController>(root) != nullptr, c.sidePanel) << c.value;
        EXPECT_EQ(root == app->sidePanelVC(), c.sidePanel);
    }
}

TEST_F(AppDelegateTest, NetworkAlertAndItsRetry) {
    // Reachability is forced offline before launch and the initial screen names an unregistered
    // id, so launch raises two alerts in a fixed order.
    os::Reachability::setTestStatus(os::Reachability::NotReachable);
    ScreenRegistry::setInitialScreen("missing");
    start();
    EXPECT_EQ(app->isReachable(), 0);
    // Shown at once, before the first screen is chosen (whose absence is the second alert).
    ASSERT_EQ(alertTitles(), (std::vector<std::string>{"断网提示", "提示"}));
    // After the confirm press, the alert left visible is the network one with cancel and retry
    // buttons.
    ui::testing::pressAlertButton("确定");
    ui::testing::pump();
    auto alert = ui::testing::visibleAlert();
    EXPECT_EQ(alert->message(), os::Bundle::localizedString("alertNetwork"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "重试");
    EXPECT_TRUE(app->isAlertOpen());

    // A second request while isAlertOpen is true adds no alert.
    app->networkAlert("again");
    EXPECT_EQ(alertTitles().size(), 1u) << "one at a time";

    // No status reported yet: a retry shows the alert again.
    ui::testing::pressAlertButton("重试");
    ui::testing::pump();
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"断网提示"}));

    // The network comes back: the alert stays, the retry then confirms.
    os::Reachability::setTestStatus(os::Reachability::ReachableViaWiFi);
    ui::testing::pump();
    EXPECT_EQ(app->status(), 1);
    EXPECT_EQ(app->isReachable(), 1);
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"断网提示"}));
    // With status now 1, retry replaces the network alert with a success notice whose OK button
    // clears isAlertOpen.
    ui::testing::pressAlertButton("重试");
    ui::testing::pump();
    alert = ui::testing::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "网络连接成功！");
    ui::testing::pressAlertButton("OK");
    ui::testing::pump();
    EXPECT_FALSE(app->isAlertOpen());

    // Lost again: the alert follows a second later; cancel closes it.
    os::Reachability::setTestStatus(os::Reachability::NotReachable);
    ui::testing::pump();
    EXPECT_EQ(app->isReachable(), 0);
    EXPECT_TRUE(alertTitles().empty());
    // wait advances the test clock by one second, the delay before the alert appears.
    ui::testing::wait(1.0);
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"断网提示"}));
    ui::testing::pressAlertButton("取消");
    ui::testing::pump();
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_FALSE(app->isAlertOpen());

    // After termination the delegate no longer follows the monitor.
    ui::Application::sharedApplication().terminate();
    os::Reachability::setTestStatus(os::Reachability::ReachableViaOther);
    ui::testing::pump();
    // isReachable keeps its last value, 0, even though the monitor now reports reachable.
    EXPECT_EQ(app->isReachable(), 0);
}

TEST_F(AppDelegateTest, OneReLoginTimerTicksTenHoursAfterTheLastLogin) {
    // There is no start() here: the fixture's delegate is used directly, and the login requests go
    // to this server.
    startServer();
    app->userSession().set("userInfo", Value::object({{"UserName", "student1"}, {"Pwd", "Pass1234"}, {"NickName", "小林"}}));
    // Two fires 100 s apart. Only one timer survives, and it counts from the second fire.
    app->fireAutoLoginTimer();
    ui::testing::wait(100);
    app->fireAutoLoginTimer();
    EXPECT_TRUE(AppDelegate::hasAutoLoginTimer());

    // 36000 s is ten hours. 36000 - 100 + 50 lands 50 s past the first fire's ten hours but 50 s
    // before the second's, so no login may have been sent yet.
    ui::testing::wait(36000 - 100 + 50);  // past the first login's ten hours
    EXPECT_FALSE(waitFor([&] { return logins() > 0; }, 0.5)) << "the first timer is gone";
    // Another 50 s reaches the second fire's ten-hour mark, and exactly one login follows.
    ui::testing::wait(50);
    ASSERT_TRUE(waitFor([&] { return logins() == 1; }));
    auto body = Value::parseJson(requestsTo("/User/login")[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["UserName"].str(), "student1");
    EXPECT_EQ((*body)["Pwd"].str(), "Pass1234");
    // These fields do not come from userInfo: AppEName is empty with no subject saved, Group, ID
    // and LoginCount are zero, and the check code is a string.
    EXPECT_EQ((*body)["AppEName"].str(), "");
    for (const char* zero : {"Group", "ID", "LoginCount"}) EXPECT_EQ((*body)[zero], Value(0)) << zero;
    EXPECT_TRUE((*body)["LoginCheckCode"].isString());

    // It repeats; a tick with no name or password to send sends nothing.
    ui::testing::wait(36000);
    ASSERT_TRUE(waitFor([&] { return logins() == 2; }));
    struct Case {
        const char* name;
        Value userInfo;
    };
    // Each case keeps the timer running but gives it incomplete credentials, so the count stays at
    // 2 across the next ten hours.
    const Case cases[] = {
        {"no user", Value()},
        {"no password", Value::object({{"UserName", "student1"}})},
        {"no name", Value::object({{"Pwd", "Pass1234"}})},
        {"empty name", Value::object({{"UserName", ""}, {"Pwd", "Pass1234"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A none value stands for removing userInfo entirely.
        if (c.userInfo.isNone())
            app->userSession().erase("userInfo");
        else
            app->userSession().set("userInfo", c.userInfo);
        ui::testing::wait(36000);
        EXPECT_FALSE(waitFor([&] { return logins() > 2; }, 0.3));
    }

    // Once the timer is stopped, even complete credentials send nothing at the next ten-hour mark.
    app->stopAutoLoginTimer();
    EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
    app->userSession().set("userInfo", Value::object({{"UserName", "student1"}, {"Pwd", "Pass1234"}}));
    ui::testing::wait(36000);
    EXPECT_FALSE(waitFor([&] { return logins() > 2; }, 0.3));
    app->stopAutoLoginTimer();  // nothing to stop
}

}  // namespace
