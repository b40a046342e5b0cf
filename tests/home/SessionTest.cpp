// The home screen's side of the account session: the automatic sign-in, the logouts, the
// ten-hour re-login and the forced logout. They use the saved login (the keychain).
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "account/AccountForm.h"
#include "account/FindPassWord2ViewController.h"
#include "account/PersonalDataViewController.h"
#include "core/net/ServerApi.h"
#include "core/session/QBNavViewController.h"
#include "core/session/QBNetworkHelper.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Label.h"
#include "tests/home/HomeFixture.h"
#include "tests/support/HostileFront.h"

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

    // The side menu opened by the home screen's ≡, and closed by a tap beside it.
    void openMenu() {
        ui::testing::tap(*home()->navigationItem().leftBarButtonItem());
        ui::testing::settle();
    }
    static void closeMenu() {
        ui::testing::tapAt({300, 300});
        ui::testing::settle();
    }
    // The personal centre from the menu's header.
    void openCentre() {
        openMenu();
        ui::testing::tap(*ui::testing::findByIdentifier("menuCenterButton"));
        ui::testing::settle();
    }
    // The centre's 退出登录, confirmed.
    static void signOutInTheCentre() {
        ui::testing::tap("退出登录");
        ui::testing::pressActionSheetButton("确定");
        ui::testing::settle();
    }
    // On the sign-in screen on top: the switches tapped (their identifiers), the account typed,
    // 登录 pressed.
    static void signIn(LoginViewController& login, const std::vector<const char*>& switches = {},
                       const std::string& name = "demo", const std::string& password = "demo1234") {
        for (const char* id : switches) {
            auto control = ui::testing::findByIdentifier(id);
            ASSERT_TRUE(control) << id;
            ui::testing::tap(*control);
        }
        ui::testing::clearAndType(*login.usernameField(), name);
        ui::testing::clearAndType(*login.pwdField(), password);
        ui::testing::tap(*ui::testing::findByIdentifier("loginButton"));
    }
    // The home screen's 登录 and a sign-in as "demo" that completes.
    void signInFromHome(const std::vector<const char*>& switches = {}) {
        auto& grid = *home()->theScrollerForTesting();
        grid.setContentOffset({0, grid.contentSize().height - grid.bounds().height()});
        ui::testing::tap(*ui::testing::findByIdentifier("home_登录"));
        auto login = waitForTop<LoginViewController>();
        ASSERT_TRUE(login);
        server->clearRecords();
        signIn(*login, switches);
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        ui::testing::settle();
        ASSERT_TRUE(AccountSession::isLoggedIn());
    }
    template <class T>
    std::shared_ptr<T> waitForTop() {
        std::shared_ptr<T> top;
        waitFor([&] {
            top = std::dynamic_pointer_cast<T>(ui::testing::topViewController());
            return top && !overlayShown();
        });
        ui::testing::settle();
        return top;
    }
    // From the sign-in screen on top: the recovery by SMS to a new password, then the sign-in
    // with it on the sign-in screen the recovery ends on.
    void recoverAndSignIn(const std::string& number, const std::string& password) {
        ui::testing::tap("找回密码");
        auto step1 = waitForTop<FindPassWord2ViewController>();
        ASSERT_TRUE(step1);
        ASSERT_TRUE(waitFor([&] {
            const std::string& id = accountform::captchaIdentifier();
            return !id.empty() && step1->wbCodeImageForTesting()->page().url.ends_with(id) && !overlayShown();
        }));
        ui::testing::type(*step1->txtAccountNameForTesting(), number);
        ui::testing::type(*step1->txtSMSForTesting(), server->lastCaptcha());
        ui::testing::tap(*step1->btnFindpwdForTesting());
        ASSERT_TRUE(
            waitFor([] { return !!std::dynamic_pointer_cast<FindPassWord3ViewController>(ui::testing::topViewController()); }));
        auto step2 = waitForTop<FindPassWord3ViewController>();
        auto code = server->smsCode(number);
        ASSERT_TRUE(code);
        ui::testing::type(*step2->txtSMSForTesting(), *code);
        ui::testing::type(*step2->txtPasswordForTesting(), password);
        ui::testing::tap(*ui::testing::findByIdentifier("motifyPassword"));
        ASSERT_TRUE(waitFor([] { return !alertMessages().empty(); }));
        ASSERT_EQ(alertMessages(), std::vector<std::string>{"密码重置成功，请重新登录"});
        ui::testing::pressAlertButton("确定");
        ui::testing::settle();
        auto login = std::dynamic_pointer_cast<LoginViewController>(ui::testing::topViewController());
        ASSERT_TRUE(login) << "the recovery ends on a sign-in screen";
        ASSERT_NE(login, opener) << "a new one, over the recovery screens";
        ui::testing::clearAndType(*login->usernameField(), number);
        ui::testing::clearAndType(*login->pwdField(), password);
        server->clearRecords();
        ui::testing::tap(*ui::testing::findByIdentifier("loginButton"));
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        ui::testing::settle();
        ui::testing::wait(1);  // the overlays fade
    }
    std::shared_ptr<LoginViewController> opener;
    // A new main screen, as a subject choice makes; signs in automatically when it should.
    void rebuild() {
        showMain();
        requestsDone();
    }
    // A new process: the session, the timer and the cookies are gone; the saved login and the
    // settings stay. Its main screen signs in by itself when it should. Unless withAppInfo, its
    // home screen asks for the subject's application information as it loads.
    void nextStart(bool withAppInfo = true) {
        app->stopAutoLoginTimer();
        os::HttpClient::shared().clearCookies();
        app = std::make_shared<AppDelegate>();
        ui::Application::sharedApplication().setDelegate(app);
        app->setWindow(env.windowPtr());
        app->setIsReachable(1);
        if (withAppInfo)
            app->userSession().set("appInfo", Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
        server->clearRecords();
        rebuild();
    }
    // The home screen's title as the navigation bar shows it.
    std::string homeTitle() const {
        auto label = std::dynamic_pointer_cast<ui::Label>(home()->navigationItem().titleView());
        return label ? label->text() : "(none)";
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

        auto h = ScreenRegistry::instantiateAs<MainInterfaceViewController1>(MainInterfaceViewController1::kIdentifier);
        h->setIsUnLogon(c.isUnLogon);
        EXPECT_EQ(h->shouldLogInAutomatically(), c.logsIn);
        env.show(std::make_shared<ui::NavigationController>(h));
        if (c.logsIn) {
            ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
            ASSERT_TRUE(h->autologinVCForTesting());
            EXPECT_FALSE(h->autologinVCForTesting()->isViewLoaded()) << "never shown";
            EXPECT_EQ(AccountSession::userInfo()["UserName"].str(), "demo");
        } else {
            EXPECT_TRUE(requestsDone());
            EXPECT_FALSE(h->autologinVCForTesting());
        }
        EXPECT_EQ(logins(), c.logsIn ? 1u : 0u);
    }
}

TEST_F(SessionTest, EachLogoutEndsTheSessionAndStopsTheNextAutomaticSignIn) {
    struct Case {
        const char* name;
        std::function<void()> logout;
        bool isUserLogout;
        bool nextSignsIn;
    };
    const Case cases[] = {
        {"注销 on the home screen",
         [this] {
             auto& grid = *home()->theScrollerForTesting();
             grid.setContentOffset({0, grid.contentSize().height - grid.bounds().height()});
             auto button = std::dynamic_pointer_cast<ui::Button>(ui::testing::findByIdentifier("home_注销"));
             ui::testing::tap(*button);
             ui::testing::pressAlertButton("确定");
             ui::testing::settle();
         },
         true, false},
        {"the personal centre's (through the side menu)",
         [this] {
             ScreenRegistry::registerScreen(MyCenterViewController::kIdentifier,
                                            [] { return std::make_shared<MyCenterViewController>(); });
             openCentre();
             signOutInTheCentre();
             // The sign-in screen takes the centre's place: back from it, and the menu closed.
             ui::testing::tap(*ui::testing::topViewController()->navigationItem().leftBarButtonItem());
             ui::testing::settle();
             closeMenu();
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
        ASSERT_FALSE(menu()->hasLoggedonViewForTesting().isHidden());
        app->sidePanelVC()->showCenterPanelAnimated(false);
        ui::testing::settle();

        c.logout();
        EXPECT_FALSE(AccountSession::isLoggedIn());
        EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty());
        EXPECT_EQ(app->userSession()["isUserLogout"].boolValue(), c.isUserLogout);
        EXPECT_FALSE(menu()->notLoggedinViewForTesting().isHidden()) << "the logged-out header";
        EXPECT_TRUE(menu()->hasLoggedonViewForTesting().isHidden());
        EXPECT_EQ(os::Keychain::read(AppDelegate::kKeychainService)->account, "demo");

        // Ten hours later nothing is sent.
        server->clearRecords();
        ui::testing::wait(AppDelegate::kAutoLoginInterval + 1);
        EXPECT_TRUE(requestsDone());
        EXPECT_EQ(logins(), 0u);

        // The next main screen (another subject, say) does not sign in again, nor does the next start.
        EXPECT_FALSE(defaults().boolForKey("isAutoLogon"));
        rebuild();
        if (c.nextSignsIn) {
            ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        }
        EXPECT_EQ(AccountSession::isLoggedIn(), c.nextSignsIn);
        EXPECT_EQ(logins(), c.nextSignsIn ? 1u : 0u);
    }
}

// Whoever signed in or out, and whichever screens the user went through on the way, the side menu
// shows the session as it is when it opens.
TEST_F(SessionTest, TheSideMenusHeaderShowsASignInThatFollowsTheHomeScreensLogout) {
    saveLogin();
    rebuild();
    ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
    // The personal centre from the header, and back.
    openCentre();
    ui::testing::tap(*ui::testing::topViewController()->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    closeMenu();
    // The home screen's 注销, then its 登录 and a sign-in.
    auto& grid = *home()->theScrollerForTesting();
    grid.setContentOffset({0, grid.contentSize().height - grid.bounds().height()});
    ui::testing::tap(*ui::testing::findByIdentifier("home_注销"));
    ui::testing::pressAlertButton("确定");
    ui::testing::settle();
    ASSERT_FALSE(AccountSession::isLoggedIn());
    signInFromHome();

    openMenu();
    EXPECT_FALSE(menu()->hasLoggedonViewForTesting().isHidden()) << "the signed-in header";
    EXPECT_TRUE(menu()->notLoggedinViewForTesting().isHidden());
    auto nick = std::dynamic_pointer_cast<ui::Label>(
        menu()->hasLoggedonViewForTesting().viewWithTag(EvenMoreViewController::kNickNameTag));
    ASSERT_TRUE(nick);
    EXPECT_EQ(nick->text(), "演示用户");
    closeMenu();
}

// A sign-in from the side menu that the server accepts but that fails on the way: the menu still
// shows nobody, and nothing signs in by itself later.
TEST_F(SessionTest, ASignInThatFailsOnTheWayLeavesTheMenuSignedOut) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"a user record of the wrong types and no session cookie",
         [this] {
             server->setRawReply("User/login",
                                 R"({"Body":{"UserName":"demo","ID":1003,"LoginCount":3,"NickName":5},"Message":"登录成功"})");
         }},
        {"the personal details failing",
         [this] { server->setReplyFault("user/GetPersonalDetails", refserver::ReplyFault::NullBody); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showMain();
        openMenu();
        ui::testing::tap(*ui::testing::findByIdentifier("menuLoginButton"));
        auto login = waitForTop<LoginViewController>();
        ASSERT_TRUE(login);
        c.fault();
        server->clearRecords();
        signIn(*login);
        ASSERT_TRUE(answered("user/GetPersonalDetails"));
        EXPECT_EQ(toast(), "登录失败");
        EXPECT_FALSE(AccountSession::isLoggedIn());
        EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty());
        ui::testing::tap(*login->navigationItem().leftBarButtonItem());
        ui::testing::settle();
        EXPECT_FALSE(menu()->notLoggedinViewForTesting().isHidden()) << "the logged-out header";
        EXPECT_TRUE(menu()->hasLoggedonViewForTesting().isHidden());
        ui::testing::wait(2);  // the toast goes
    }
}

// What the next start of the app does follows the sign-in form's switches, and a 退出登录 from the
// personal centre holds until the user signs in again.
TEST_F(SessionTest, TheNextStartSignsInOnlyAsTheSwitchesSaidAndNotAfterASignOut) {
    ScreenRegistry::registerScreen(MyCenterViewController::kIdentifier,
                                   [] { return std::make_shared<MyCenterViewController>(); });
    auto signOut = [this] {
        openCentre();
        signOutInTheCentre();
        ASSERT_FALSE(AccountSession::isLoggedIn());
    };
    struct Case {
        const char* name;
        std::vector<const char*> switches;
        bool signOut;
        bool nextStartSignsIn;
    };
    const Case cases[] = {
        {"neither switch", {}, false, false},
        {"记住密码 alone", {"btnSavePwd"}, false, false},
        {"自动登录", {"btnAutoLogin"}, false, true},
        {"自动登录, then 退出登录", {"btnAutoLogin"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::Keychain::reset(AppDelegate::kKeychainService);
        defaults().removeObjectForKey("isAutoLogon");
        defaults().removeObjectForKey("isKeepPassword");
        nextStart();
        ASSERT_FALSE(AccountSession::isLoggedIn());
        signInFromHome(c.switches);
        if (c.signOut) signOut();

        nextStart();
        if (c.nextStartSignsIn) {
            ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        }
        EXPECT_EQ(AccountSession::isLoggedIn(), c.nextStartSignsIn);
        EXPECT_EQ(logins(), c.nextStartSignsIn ? 1u : 0u);
        // Nor the start after it; a sign-in with 自动登录 on brings it back.
        if (!c.signOut) continue;
        nextStart();
        EXPECT_EQ(logins(), 0u);
        signInFromHome({"btnAutoLogin"});
        nextStart();
        EXPECT_TRUE(answered("user/SoftInfo/quenlowcore"));
        EXPECT_TRUE(AccountSession::isLoggedIn());
    }
}

// A sign-in the server accepted whose next step fails (an HTTP error, a reply without its
// "Body"), from the form with 自动登录 ticked or by itself at start: nobody is signed in, the user
// hears of it, the title keeps the subject's name, nothing is saved, no head photo is written,
// and the next start is not signed in.
TEST_F(SessionTest, AFailedStepAfterTheServerAcceptedTheSignInSignsNobodyIn) {
    using testsupport::HostileFront;
    const std::string softInfo = "/api/1.0/json/user/SoftInfo/", details = "/api/1.0/json/user/GetPersonalDetails";
    const HostileFront::Handler serverError = [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"Message":"An error has occurred."})", "application/json");
    };
    const HostileFront::Handler withoutBody = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"Message":"","LoginState":1})", "application/json");
    };
    // Application information that names no subject: the title would read "v2.31".
    const HostileFront::Handler emptyBody = HostileFront::replying(200, R"({"Body":{},"Message":"获取成功"})");
    const HostileFront::Handler nameNoText =
        HostileFront::replying(200, R"({"Body":{"Name":{"zh":"综合英语"},"EName":"quenlowcore"},"Message":"获取成功"})");
    struct Case {
        const char* name;
        bool atStart;  // the home screen's automatic sign-in with the saved login, not the form
        std::string path;  // the step that fails, or none
        HostileFront::Handler answer;
        const char* alert = "";
        const char* toast = "";
    };
    const Case cases[] = {
        {"the form, every step whole", false, "", nullptr},
        {"the form, a server error for the application information", false, softInfo, serverError, "An error has occurred."},
        {"the form, the application information without its Body", false, softInfo, withoutBody, "", "登录失败"},
        {"the form, the application information an empty object", false, softInfo, emptyBody, "", "登录失败"},
        {"the form, the application information's Name no text", false, softInfo, nameNoText, "", "登录失败"},
        {"the form, a server error for the personal details", false, details, serverError, "", "登录失败"},
        {"at start, a server error for the application information", true, softInfo, serverError, "An error has occurred."},
        {"at start, the application information without its Body", true, softInfo, withoutBody, "", "登录失败"},
        {"at start, the application information an empty object", true, softInfo, emptyBody, "", "登录失败"},
    };
    const auto photo = std::filesystem::path(QBHelper::headPortraitSavePath()) / "student1.jpg";
    const std::string firstLoginPrompt = os::Bundle::localizedString("firstLoginMessage");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool whole = c.path.empty();
        // A server whose "student1" signs in for the first time, behind a front that answers the
        // failing step itself.
        server->stop();
        startServer();
        HostileFront front(server->apiRoot());
        if (!whole) front.answer(c.path, c.answer);
        os::Keychain::reset(AppDelegate::kKeychainService);
        defaults().removeObjectForKey("isAutoLogon");
        defaults().removeObjectForKey("isKeepPassword");
        if (c.atStart) saveLogin("student1", "Pass1234");
        std::filesystem::remove(photo);
        ServerApi::setApiBaseUrl(front.root() + "/api/");

        nextStart();
        const std::string title = homeTitle();
        ASSERT_NE(title.find("综合英语"), std::string::npos) << title;
        std::shared_ptr<LoginViewController> login;
        if (!c.atStart) {
            openMenu();
            ui::testing::tap(*ui::testing::findByIdentifier("menuLoginButton"));
            login = waitForTop<LoginViewController>();
            ASSERT_TRUE(login);
            signIn(*login, {"btnAutoLogin"}, "student1", "Pass1234");
        }
        const std::string last = whole ? softInfo : c.path;
        ASSERT_TRUE(waitFor([&] {
            auto paths = front.paths();
            return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return p.starts_with(last); }) &&
                   AbstractService::requestsInFlight() == 0 && !overlayShown();
        }));
        ui::testing::settle();

        EXPECT_EQ(AccountSession::isLoggedIn(), whole);
        EXPECT_EQ(AppDelegate::hasAutoLoginTimer(), whole);
        EXPECT_EQ(os::HttpClient::shared().cookies().cookies().empty(), !whole) << "the session cookie";
        EXPECT_EQ(toast(), c.toast);
        auto alerts = alertMessages();
        if (whole) {
            EXPECT_EQ(alerts, std::vector<std::string>{firstLoginPrompt}) << "the first sign-in of the account";
        } else {
            EXPECT_EQ(alerts, c.alert[0] ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        }
        dismissAlerts();
        ui::testing::wait(2);  // the toast goes
        EXPECT_EQ(homeTitle(), title);
        EXPECT_EQ(std::filesystem::exists(photo), whole) << "the head photo";
        // What was saved: a form with 自动登录 saves only a sign-in that completed; the automatic
        // sign-in leaves the saved login as it was.
        const bool saved = whole || c.atStart;
        auto item = os::Keychain::read(AppDelegate::kKeychainService);
        EXPECT_EQ(item ? item->account + "/" + item->secret : "", saved ? "student1/Pass1234" : "");
        EXPECT_EQ(defaults().objectForKey("isAutoLogon").intValue(), saved ? 1 : 0);
        // The side menu, once the sign-in screen is closed.
        if (login && login->view()->window()) {
            ui::testing::tap(*login->navigationItem().leftBarButtonItem());
            ui::testing::settle();
        }
        if (app->sidePanelVC()->state() != ui::SidePanelController::State::LeftVisible) openMenu();
        EXPECT_EQ(menu()->hasLoggedonViewForTesting().isHidden(), !whole) << "the signed-in header";
        EXPECT_EQ(menu()->notLoggedinViewForTesting().isHidden(), whole) << "the logged-out header";
        auto texts = ui::testing::visibleTexts();
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "小林") != texts.end(), whole) << "the user's name";
        closeMenu();

        // The next start, the failing step still failing for a saved login, whole again otherwise.
        if (!c.atStart) ServerApi::setApiBaseUrl(server->apiBaseUrl());
        nextStart();
        if (whole) {
            ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        } else if (c.atStart) {
            ASSERT_TRUE(waitFor([&] { return AbstractService::requestsInFlight() == 0 && !overlayShown(); }));
        }
        ui::testing::settle();
        EXPECT_EQ(AccountSession::isLoggedIn(), whole);
        EXPECT_EQ(logins(), saved ? 1u : 0u);
        dismissAlerts();
        ui::testing::wait(2);
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
    }
}

// At start, nobody signed in, the home screen asks for the subject's application information. A
// reply that names no subject is a failed one: not kept (the title would read "v2.31"), told as a
// failed request whatever its own "Message" says; a refusal tells its reason.
TEST_F(SessionTest, TheStartKeepsOnlyApplicationInformationThatNamesTheSubject) {
    using testsupport::HostileFront;
    const std::string appInfo = "/api/1.0/json/user/AppInfo/";
    const std::string failed = os::Bundle::localizedString("requestFaile");
    struct Case {
        const char* name;
        HostileFront::Handler answer;  // none: the reference server's own
        std::string alert;
    };
    const Case cases[] = {
        {"an empty object", HostileFront::replying(200, R"({"Body":{},"Message":"获取成功"})"), failed},
        {"a Name that is no text",
         HostileFront::replying(200, R"({"Body":{"Name":7,"EName":"quenlowcore"},"Message":"获取成功"})"), failed},
        {"an empty Name", HostileFront::replying(200, R"({"Body":{"Name":"","EName":"quenlowcore"}})"), failed},
        {"refused with a reason", HostileFront::replying(404, R"({"Body":{"Name":"综合英语"},"Message":"没有该科目"})"),
         "没有该科目"},
        {"whole", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileFront front(server->apiRoot());
        if (c.answer) front.answer(appInfo, c.answer);
        ServerApi::setApiBaseUrl(front.root() + "/api/");
        nextStart(false);
        ASSERT_TRUE(answeredOnceSent([&] { return front.asked(appInfo) == 1; }));
        EXPECT_EQ(alertMessages(), c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
        if (c.answer) {
            EXPECT_FALSE(app->userSession().contains("appInfo"));
            EXPECT_EQ(homeTitle(), "(none)") << "no title without the subject's name";
        } else {
            EXPECT_EQ(app->userSession()["appInfo"]["Name"].str(), "综合英语");
            EXPECT_EQ(homeTitle(), "综合英语v" + QBNetworkHelper::titleVersion(os::Bundle::shortVersion()));
        }
        dismissAlerts();
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
    }
}

// 退出登录 in the personal centre leaves the sign-in screen in the centre's place: 返回 there goes
// back to the side menu, and no screen of the signed-out account is left to show.
TEST_F(SessionTest, SigningOutInThePersonalCentreLeavesNoScreenOfTheAccount) {
    ScreenRegistry::registerScreen(MyCenterViewController::kIdentifier,
                                   [] { return std::make_shared<MyCenterViewController>(); });
    saveLogin();
    rebuild();
    ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
    openCentre();
    auto centre = std::dynamic_pointer_cast<MyCenterViewController>(ui::testing::topViewController());
    ASSERT_TRUE(centre);
    std::weak_ptr<MyCenterViewController> weakCentre = centre;
    centre.reset();
    signOutInTheCentre();
    ASSERT_FALSE(AccountSession::isLoggedIn());
    auto login = std::dynamic_pointer_cast<LoginViewController>(ui::testing::topViewController());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->navigationController()->viewControllers().size(), 1u) << "the sign-in screen alone";

    ui::testing::tap(*login->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_EQ(ui::testing::topViewController(), menu());
    EXPECT_FALSE(app->sidePanelVC()->presentedViewController());
    EXPECT_TRUE(weakCentre.expired()) << "the centre is gone";
    EXPECT_FALSE(menu()->notLoggedinViewForTesting().isHidden()) << "the logged-out header";
    auto texts = ui::testing::visibleTexts();
    for (const char* shown : {"演示用户", "个人中心", "退出登录"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), shown), 0) << shown;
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
        EXPECT_TRUE(login->isStolenForTesting());
        EXPECT_TRUE(app->userSession()["isUserLogout"].boolValue());
        EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty());
    }
}

// A user who recovers the password and signs in with it ends signed in where the recovery began,
// with no sign-in or recovery screen left over.
TEST_F(SessionTest, ARecoveryAndASignInEndWhereTheUserStarted) {
    ServerApi::setVerifyBaseUrl(server->verifyBaseUrl());
    std::filesystem::create_directories(QBHelper::dbSavePath());
    std::filesystem::copy_file(std::filesystem::path(QBANK_SAMPLEDATA_DIR) / "banks/quenlowcore.db",
                               std::filesystem::path(QBHelper::dbSavePath()) / "quenlowcore.db",
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* name;
        std::function<void()> openLogin;
        ui::SidePanelController::State endsOn;
    };
    const Case cases[] = {
        {"the side menu's header",
         [this] {
             openMenu();
             ui::testing::tap(*ui::testing::findByIdentifier("menuLoginButton"));
         },
         ui::SidePanelController::State::LeftVisible},
        {"the home screen's login prompt",
         [this] {
             tapGrid(6);
             ui::testing::pressAlertButton("登录");
         },
         ui::SidePanelController::State::CenterVisible},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountSession::logout(false);
        app->userSession().set("isUserLogout", true);
        showMain();
        c.openLogin();
        opener = waitForTop<LoginViewController>();
        ASSERT_TRUE(opener);
        const std::string password = "Renewed" + std::to_string(++round) + "a";
        recoverAndSignIn("13912345678", password);

        EXPECT_TRUE(AccountSession::isLoggedIn());
        EXPECT_EQ(AccountSession::userInfo()["Pwd"].str(), password);
        auto side = app->sidePanelVC();
        ASSERT_TRUE(side);
        EXPECT_EQ(env.window().rootViewController(), side) << "the main screen was not replaced";
        EXPECT_FALSE(side->presentedViewController()) << "the sign-in screens are gone";
        EXPECT_EQ(side->state(), c.endsOn);
        auto where = c.endsOn == ui::SidePanelController::State::LeftVisible ? ui::ViewController::Ptr(menu())
                                                                             : ui::ViewController::Ptr(home());
        EXPECT_EQ(ui::testing::topViewController(), where);
        EXPECT_EQ(home()->navigationController()->topViewController(), home());
        if (side->state() == ui::SidePanelController::State::CenterVisible) openMenu();
        EXPECT_FALSE(menu()->hasLoggedonViewForTesting().isHidden()) << "the menu shows the signed-in user";
        EXPECT_TRUE(menu()->notLoggedinViewForTesting().isHidden());
    }
}

}  // namespace
