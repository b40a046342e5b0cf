// The home screen's side of the account session: the automatic sign-in, the logouts, the
// ten-hour re-login and the forced logout. They use the saved login (the keychain).
#include <cstdlib>

#include "core/session/QBNavViewController.h"
#include "tests/home/HomeFixture.h"

using os::Value;

namespace {

class SessionTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        if (!keychainAvailable()) GTEST_SKIP() << "no D-Bus session: run through ./dev test";
        chooseSubject();
        app->userSession().set("appInfo", Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
        os::Keychain::reset(AppDelegate::kKeychainService);
        startServer();
    }
    void TearDown() override {
        if (keychainAvailable()) os::Keychain::reset(AppDelegate::kKeychainService);
        HomeFixture::TearDown();
    }
    static bool keychainAvailable() {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return bus && *bus;
    }
    void saveLogin(const std::string& account = "demo", const std::string& password = "demo1234") {
        ASSERT_TRUE(os::Keychain::write(AppDelegate::kKeychainService, account, password));
        defaults().setInteger(1, "isAutoLogon");
    }
    size_t logins() const { return requestsTo("User/login").size(); }
    // A new main screen, as a subject choice makes; signs in automatically when it should.
    void rebuild() {
        showMain();
        waitFor([] { return false; }, 0.05);
    }
};

TEST_F(SessionTest, TheHomeScreenSignsInAutomaticallyOnlyWhenEverythingAgrees) {
    struct Case {
        const char* name;
        bool signedIn = false;
        bool isUserLogout = false;
        bool isAutoLogon = true;
        bool isUnLogon = false;
        const char* account = "demo";
        const char* password = "demo1234";
        bool logsIn = false;
    };
    const Case cases[] = {
        {.name = "all agree", .logsIn = true},
        {.name = "already signed in", .signedIn = true},
        {.name = "after the side menu's logout", .isUserLogout = true},
        {.name = "automatic sign-in off", .isAutoLogon = false},
        {.name = "built by a closed stolen sign-in", .isUnLogon = true},
        {.name = "no account saved", .account = ""},
        {.name = "no password saved", .password = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRecords();
        AccountSession::logout(false);
        app->userSession().set("isUserLogout", c.isUserLogout);
        if (c.signedIn) signedIn();
        defaults().setBool(c.isAutoLogon, "isAutoLogon");
        os::Keychain::write(AppDelegate::kKeychainService, c.account, c.password);

        auto h = ScreenRegistry::instantiateAs<MainInterfaceViewController1>("sidebar");
        h->setIsUnLogon(c.isUnLogon);
        EXPECT_EQ(h->shouldLogInAutomatically(), c.logsIn);
        env.show(std::make_shared<ui::NavigationController>(h));
        if (c.logsIn) {
            ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
            ASSERT_TRUE(h->autologinVC());
            EXPECT_FALSE(h->autologinVC()->isViewLoaded()) << "never shown";
            EXPECT_EQ(AccountSession::userInfo()["UserName"].str(), "demo");
        } else {
            waitFor([] { return false; }, 0.1);
            EXPECT_FALSE(h->autologinVC());
        }
        EXPECT_EQ(logins(), c.logsIn ? 1u : 0u);
    }
}

TEST_F(SessionTest, EachLogoutEndsTheSessionAndOnlyTheSideMenusStopsTheNextAutomaticSignIn) {
    struct Case {
        const char* name;
        std::function<void()> logout;
        bool isUserLogout;
        bool nextSignsIn;
    };
    const Case cases[] = {
        {"注销 on the home screen",
         [this] {
             auto& grid = *home()->theScroller();
             grid.setContentOffset({0, grid.contentSize().height - grid.bounds().height()});
             auto button = std::dynamic_pointer_cast<ui::Button>(ui::testing::findByIdentifier("home_注销"));
             ui::testing::tap(*button);
             ui::testing::pressAlertButton("确定");
             ui::testing::settle();
         },
         false, true},
        {"the side menu's", [this] { menu()->userLogout(); }, true, false},
        {"the personal centre's (through the side menu)",
         [this] {
             if (auto m = std::dynamic_pointer_cast<EvenMoreMenu>(app->evenMoreVC())) m->userLogout();
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountSession::logout(false);
        app->userSession().erase("isUserLogout");
        saveLogin();
        server->clearRecords();
        rebuild();
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        ASSERT_TRUE(AccountSession::isLoggedIn());
        app->sidePanelVC()->showLeftPanelAnimated(false);
        ui::testing::settle();
        ASSERT_FALSE(menu()->hasLoggedonView().isHidden());
        app->sidePanelVC()->showCenterPanelAnimated(false);
        ui::testing::settle();

        c.logout();
        EXPECT_FALSE(AccountSession::isLoggedIn());
        EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty());
        EXPECT_EQ(app->userSession()["isUserLogout"].boolValue(), c.isUserLogout);
        EXPECT_FALSE(menu()->notLoggedinView().isHidden()) << "the logged-out header";
        EXPECT_TRUE(menu()->hasLoggedonView().isHidden());
        EXPECT_EQ(os::Keychain::read(AppDelegate::kKeychainService)->account, "demo");

        // Ten hours later nothing is sent.
        server->clearRecords();
        ui::testing::wait(AppDelegate::kAutoLoginInterval + 1);
        waitFor([] { return false; }, 0.1);
        EXPECT_EQ(logins(), 0u);

        // The next main screen (another subject, say) signs in again only after the home's logout.
        rebuild();
        if (c.nextSignsIn) { ASSERT_TRUE(answered("user/SoftInfo/quenlowcore")); }
        EXPECT_EQ(AccountSession::isLoggedIn(), c.nextSignsIn);
        EXPECT_EQ(logins(), c.nextSignsIn ? 1u : 0u);
    }
}

TEST_F(SessionTest, TheTenHourTickPostsNameAndPassword) {
    saveLogin();
    rebuild();
    ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
    server->clearRecords();
    ui::testing::wait(AppDelegate::kAutoLoginInterval - 1);
    EXPECT_EQ(logins(), 0u);
    ui::testing::wait(1);
    ASSERT_TRUE(answered("User/login"));
    auto body = Value::parseJson(requestsTo("User/login").at(0).body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["UserName"].str(), "demo");
    EXPECT_EQ((*body)["Pwd"].str(), "demo1234");
    ui::testing::wait(AppDelegate::kAutoLoginInterval);
    EXPECT_TRUE(answered("User/login", 2)) << "every ten hours";
}

TEST_F(SessionTest, AForcedLogoutEndsOnTheLoginScreenAsTheRoot) {
    struct Case {
        const char* name;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"a random-practice reply",
         [this] {
             std::filesystem::create_directories(QBHelper::dbSavePath());
             std::filesystem::copy_file(std::filesystem::path(QBANK_SAMPLEDATA_DIR) / "banks/quenlowcore.db",
                                        std::filesystem::path(QBHelper::dbSavePath()) / "quenlowcore.db",
                                        std::filesystem::copy_options::overwrite_existing);
             tapGrid(4);
             ASSERT_TRUE(answered("GetRandomTest/quenlowcore/20"));
         }},
        {"the ten-hour tick",
         [this] {
             ui::testing::wait(AppDelegate::kAutoLoginInterval);
             ASSERT_TRUE(answered("User/login"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountSession::logout(false);
        app->userSession().erase("isUserLogout");
        saveLogin();
        rebuild();
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        server->clearRecords();
        server->setForceLogout(true);
        c.trigger();
        server->setForceLogout(false);
        EXPECT_FALSE(AccountSession::isLoggedIn());
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"您的帐号已被抢登！请重新登录"});
        ui::testing::pressAlertButton("确定");
        ui::testing::settle();
        auto root = std::dynamic_pointer_cast<ui::NavigationController>(env.window().rootViewController());
        ASSERT_TRUE(root);
        auto login = std::dynamic_pointer_cast<LoginViewController>(root->topViewController());
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->isStolen());
        EXPECT_TRUE(app->userSession()["isUserLogout"].boolValue());
        EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty());
    }
}

}  // namespace
