/*
 * Drives the login screen against the reference server and checks what a sign-in leaves behind:
 * the session and its cookie, the stored "appInfo", the delegate's calls, alerts and toasts, where
 * the screen goes, the head photo and the saved login. Each test opens the screen through
 * LoginTest::open in one of four ways. It then signs in either through the form with signIn, or on
 * a screen never shown by calling loginAction directly. Most tests are tables of cases run in one
 * loop, and each pass first resets what the case before changed. Keychain checks run only where
 * keychainAvailable finds a D-Bus session.
 */
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/net/ServerApi.h"
#include "core/session/QBNavViewController.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/os/Crypto.h"
#include "platform/ui/Keyboard.h"
#include "platform/os/ListenThread.h"
#include "tests/account/AccountFixture.h"
#include "tests/support/HostileFront.h"

using os::Value;
using refserver::ReplyFault;

namespace {

// Adds to the account fixture the four ways a login screen is opened and a reading of the saved
// login.
class LoginTest : public AccountFixture {
protected:
    // Pushed goes onto a navigation controller over base, Modal is presented over base, StolenRoot
    // becomes the window's root with the stolen flag set, and Hidden is never put on screen.
    enum class Opener { Pushed, Modal, Hidden, StolenRoot };

    // The login screen opened as opener does, over a plain screen.
    std::shared_ptr<LoginViewController> open(Opener opener, const std::shared_ptr<LoginDelegate>& delegate = nullptr) {
        // Each call makes a new screen, and its delegate is set before it is shown, so the
        // delegate hears the sign-in that follows.
        auto vc = makeLogin();
        if (delegate) vc->setDelegate(delegate);
        // base is replaced on every call, so a later check of base looks at the screen under the
        // most recent open.
        base = std::make_shared<ui::ViewController>();
        switch (opener) {
            case Opener::Pushed:
                env.show(std::make_shared<ui::NavigationController>(base));
                ScreenRegistry::push(*base, vc);
                break;
            case Opener::Modal:
                env.show(base);
                ScreenRegistry::presentModal(*base, vc);
                break;
            case Opener::StolenRoot:
                // The stolen flag is set before makeRoot, so the screen is stolen from the moment
                // it becomes the root.
                vc->setIsStolen(true);
                ScreenRegistry::makeRoot(vc, true);
                break;
            // Nothing is shown: the caller fills the fields through their setters and calls
            // loginAction itself.
            case Opener::Hidden: break;
        }
        // Lets presentation and push finish before the screen is handed back.
        ui::testing::settle();
        return vc;
    }
    // The login screen is no longer on screen (popped or dismissed) and was not replaced.
    static bool left(LoginViewController& vc) { return !vc.isViewLoaded() || !vc.view()->window(); }
    // Gives "account/secret" from the keychain, or an empty string when nothing is saved; a login
    // saved without its password reads "demo/".
    std::string savedAccount() const {
        auto item = os::Keychain::read(AppDelegate::kKeychainService);
        return item ? item->account + "/" + item->secret : "";
    }

    // The plain screen under the login screen of the latest open, used to check where closing or a
    // sign-in leaves the user.
    std::shared_ptr<ui::ViewController> base;
};

// One sign-in per case, reaching a different step or failing at a different one, with every
// outcome checked against the case.
TEST_F(LoginTest, RepliesToTheSignInAndWhereTheScreenGoes) {
    // The defaults describe a whole sign-in of "demo" that succeeds; a case names only what
    // differs from that.
    struct Case {
        const char* name;
        Opener opener;
        // The request whose answer must have come before the outcome is checked; a failing case
        // names the step where it stops.
        const char* lastRequest = "user/SoftInfo/quenlowcore";  // the sign-in's last step
        const char* user = "demo";
        const char* password = "demo1234";
        // faultPath and fault break one step's reply, and rawLogin replaces the login's reply as a
        // whole.
        const char* faultPath = "";
        ReplyFault fault = ReplyFault::None;
        const char* rawLogin = nullptr;  // the login's reply as it stands
        // What follows.
        bool signedIn = true;
        bool appInfo = true;  // "appInfo" stored and the delegate told
        const char* alert = "";
        const char* toast = "";
        bool rebuilt = false;
        bool leaves = false;
        bool saved = true;
    };
    // Successes come first, then failures at the details step, the application information step
    // and the login itself. Only a SoftInfo with no reply gives the alert "请求失败，请稍后再试！". Its other
    // faults, and every failure of the details, end in the toast "登录失败". Login failures end in
    // alerts.
    const Case cases[] = {
        {.name = "first sign-in of the account",
         .opener = Opener::Pushed,
         .user = "student1",
         .password = "Pass1234",
         .rebuilt = true},
        {.name = "from the forced-logout root", .opener = Opener::StolenRoot, .rebuilt = true},
        {.name = "pushed", .opener = Opener::Pushed, .leaves = true},
        {.name = "presented", .opener = Opener::Modal, .leaves = true},
        {.name = "never shown (it leaves the saved login as it was)", .opener = Opener::Hidden, .saved = false},
        // A sign-in the server accepted that fails on the way leaves no session behind.
        {.name = "details failing",
         .opener = Opener::Pushed,
         .lastRequest = "user/GetPersonalDetails",
         .faultPath = "user/GetPersonalDetails",
         .fault = ReplyFault::NullBody,
         .signedIn = false,
         .appInfo = false,
         .toast = "登录失败",
         .saved = false},
        {.name = "details of the wrong shape",
         .opener = Opener::Pushed,
         .lastRequest = "user/GetPersonalDetails",
         .faultPath = "user/GetPersonalDetails",
         .fault = ReplyFault::WrongShape,
         .signedIn = false,
         .appInfo = false,
         .toast = "登录失败",
         .saved = false},
        {.name = "a user record of the wrong types, without a session",
         .opener = Opener::Modal,
         .lastRequest = "user/GetPersonalDetails",
         .rawLogin = R"({"Body":{"UserName":"demo","ID":1003,"LoginCount":3,"NickName":5},"Message":"登录成功"})",
         .signedIn = false,
         .appInfo = false,
         .toast = "登录失败",
         .saved = false},
        {.name = "never shown, details failing",
         .opener = Opener::Hidden,
         .lastRequest = "user/GetPersonalDetails",
         .faultPath = "user/GetPersonalDetails",
         .fault = ReplyFault::NoReply,
         .signedIn = false,
         .appInfo = false,
         .toast = "登录失败",
         .saved = false},
        {.name = "no application information",
         .opener = Opener::Pushed,
         .faultPath = "user/SoftInfo",
         .fault = ReplyFault::NullBody,
         .signedIn = false,
         .appInfo = false,
         .toast = "登录失败",
         .saved = false},
        {.name = "application information without a reply",
         .opener = Opener::Pushed,
         .faultPath = "user/SoftInfo",
         .fault = ReplyFault::NoReply,
         .signedIn = false,
         .appInfo = false,
         .alert = "请求失败，请稍后再试！",
         .saved = false},
        {.name = "application information of the wrong shape",
         .opener = Opener::Pushed,
         .faultPath = "user/SoftInfo",
         .fault = ReplyFault::WrongShape,
         .signedIn = false,
         .appInfo = false,
         .toast = "登录失败",
         .saved = false},
        {.name = "refused",
         .opener = Opener::Pushed,
         .lastRequest = "User/login",
         .password = "wrong",
         .signedIn = false,
         .appInfo = false,
         .alert = "用户名或密码错误",
         .saved = false},
        {.name = "no reply",
         .opener = Opener::Pushed,
         .lastRequest = "User/login",
         .faultPath = "User/login",
         .fault = ReplyFault::NoReply,
         .signedIn = false,
         .appInfo = false,
         .alert = "请求失败！",
         .saved = false},
        {.name = "a user record of the wrong shape",
         .opener = Opener::Pushed,
         .lastRequest = "User/login",
         .faultPath = "User/login",
         .fault = ReplyFault::WrongShape,
         .signedIn = false,
         .appInfo = false,
         .alert = "登录失败",
         .saved = false},
    };
    // Every pass starts from a signed-out state so that each check below reflects this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server drops the faults and raw replies the case before set.
        server->stop();
        startServer();
        if (c.fault != ReplyFault::None) server->setReplyFault(c.faultPath, c.fault);
        if (c.rawLogin) server->setRawReply("User/login", c.rawLogin);
        // Cookies are cleared so the cookie check below sees only what this sign-in left.
        os::HttpClient::shared().clearCookies();
        app->userSession().erase("userInfo");
        app->userSession().erase("appInfo");
        // The first-login flag, the timer and the side panel are reset so isfirstLogin,
        // hasAutoLoginTimer and mainScreenRebuilt report only this case.
        app->setIsfirstLogin(false);
        app->stopAutoLoginTimer();
        app->setSidePanelVC(nullptr);
        dismissAlerts();
        // A toast of the case before would otherwise still be read by toast().
        ui::testing::wait(2);  // the toast of the case before goes
        clearSavedLogin();
        // The photo is named after the user under the head portrait folder; it is removed so its
        // existence afterwards shows what this sign-in stored.
        const auto photo = std::filesystem::path(QBHelper::headPortraitSavePath()) / (std::string(c.user) + ".jpg");
        std::filesystem::remove(photo);

        auto delegate = std::make_shared<RecordingLoginDelegate>();
        auto vc = open(c.opener, delegate);
        // A hidden screen cannot be tapped, so its 自动登录 stays off and such cases expect nothing
        // saved.
        if (c.opener == Opener::Hidden) {
            vc->setUsernameFieldText(c.user);
            vc->setPwdFieldText(c.password);
            vc->loginAction();
        } else {
            // With 自动登录 (and so 记住密码) on: what a completed sign-in saves.
            ui::testing::tap(*vc->btnAutoLoginForTesting());
            signIn(*vc, c.user, c.password);
        }
        // Without the last request answered the sign-in has not finished, and the checks below
        // would read a half-done state.
        ASSERT_TRUE(answered(c.lastRequest));

        // A session, the automatic sign-in timer and a cookie come together or not at all.
        EXPECT_EQ(AccountSession::isLoggedIn(), c.signedIn);
        EXPECT_EQ(AppDelegate::hasAutoLoginTimer(), c.signedIn);
        EXPECT_EQ(os::HttpClient::shared().cookies().cookies().empty(), !c.signedIn) << "the login's session cookie";
        // Only "student1" counts as a first sign-in of the account, and only when it completes.
        EXPECT_EQ(app->isfirstLogin(), c.signedIn && std::string(c.user) == "student1");
        if (c.signedIn) {
            Value info = AccountSession::userInfo();
            EXPECT_EQ(info["UserName"].str(), c.user);
            EXPECT_EQ(info["Pwd"].str(), c.password);
            EXPECT_FALSE(app->userSession()["isUserLogout"].boolValue());
        }
        EXPECT_EQ(app->userSession().contains("appInfo"), c.appInfo);
        EXPECT_EQ(delegate->successes, c.appInfo ? 1 : 0);
        // An empty alert in the case means no alert at all.
        EXPECT_EQ(alertMessages(), c.alert[0] ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(mainScreenRebuilt(), c.rebuilt);
        // The head photo is fetched at sign-in and, on a failed sign-in, not kept.
        EXPECT_EQ(std::filesystem::exists(photo), c.signedIn) << "the head photo is kept only with the session";
        // Screens never shown, and cases that rebuild the main screen, are not checked for
        // leaving.
        if (c.opener != Opener::Hidden && !c.rebuilt) {
            EXPECT_EQ(left(*vc), c.leaves);
        }
        // A rebuilt main screen's home is the HomeStandIn registered as "sidebar", and a sign-in
        // must leave its isUnLogon false.
        if (c.rebuilt) {
            auto home = std::dynamic_pointer_cast<HomeStandIn>(app->mainInterfaceVC());
            ASSERT_TRUE(home);
            EXPECT_FALSE(home->isUnLogon) << "a sign-in rebuilds with the automatic sign-in allowed";
        }
        // Saving is checked only where the keychain works; the defaults are checked with it
        // because both come from the same switches.
        if (keychainAvailable()) {
            EXPECT_EQ(savedAccount(), c.saved ? std::string(c.user) + "/" + c.password : "");
            EXPECT_EQ(defaults().objectForKey("isAutoLogon").intValue(), c.saved ? 1 : 0);
            EXPECT_EQ(defaults().objectForKey("isKeepPassword").intValue(), c.saved ? 1 : 0);
        }
        // The switch defaults are removed so the next case starts with both off.
        defaults().removeObjectForKey("isAutoLogon");
        defaults().removeObjectForKey("isKeepPassword");
    }
}

// 记住密码 and 自动登录 show their state as they are tapped, and a sign-in saves what they say;
// the next form shows what was saved.
TEST_F(LoginTest, TheSwitchesShowTheirStateAndDecideWhatTheSignInSaves) {
    // Every case reads the keychain, so the test cannot run without it.
    if (!keychainAvailable()) GTEST_SKIP() << "no D-Bus session: run through ./dev test";
    struct Case {
        const char* name;
        // Identifiers of the switches, tapped in order.
        std::vector<const char*> taps;
        bool keep, autoLogon;  // the switches shown, and so saved
    };
    const Case cases[] = {
        {"neither", {}, false, false},
        {"记住密码", {"btnSavePwd"}, true, false},
        {"自动登录 turns 记住密码 on", {"btnAutoLogin"}, true, true},
        {"记住密码 off turns 自动登录 off", {"btnAutoLogin", "btnSavePwd"}, false, false},
        {"自动登录 off leaves 记住密码", {"btnAutoLogin", "btnAutoLogin"}, true, false},
    };
    // A switch counts as on when its image is "login_switch_on", and the check that this agrees
    // with isSelected fails the test on a mismatch even when the returned value is right.
    auto shownOn = [](const std::shared_ptr<ui::Button>& b) {
        bool ticked = b->currentImage() && b->currentImage()->name() == "login_switch_on";
        EXPECT_EQ(ticked, b->isSelected()) << b->currentTitle();
        return ticked;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Signed out, nothing saved, both defaults gone and the server's record empty, so a form
        // opens with both switches off.
        AccountSession::logout(false);
        clearSavedLogin();
        defaults().removeObjectForKey("isAutoLogon");
        defaults().removeObjectForKey("isKeepPassword");
        server->clearRecords();

        auto vc = open(Opener::Pushed);
        EXPECT_FALSE(shownOn(vc->btnSavePwdForTesting()));
        EXPECT_FALSE(shownOn(vc->btnAutoLoginForTesting()));
        for (const char* id : c.taps) {
            auto control = ui::testing::findByIdentifier(id);
            ASSERT_TRUE(control) << id;
            ui::testing::tap(*control);
        }
        EXPECT_EQ(shownOn(vc->btnSavePwdForTesting()), c.keep);
        EXPECT_EQ(shownOn(vc->btnAutoLoginForTesting()), c.autoLogon);
        signIn(*vc, "demo", "demo1234");
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        ASSERT_TRUE(AccountSession::isLoggedIn());
        // Without 记住密码 the account is still saved, with an empty secret, so it reads "demo/".
        EXPECT_EQ(savedAccount(), c.keep ? "demo/demo1234" : "demo/");
        EXPECT_EQ(defaults().objectForKey("isKeepPassword").intValue(), c.keep ? 1 : 0);
        EXPECT_EQ(defaults().objectForKey("isAutoLogon").intValue(), c.autoLogon ? 1 : 0);
        // savedCredentials is present only when the password was kept.
        EXPECT_EQ(AccountSession::savedCredentials().has_value(), c.keep);

        // The next sign-in form.
        AccountSession::logout(false);
        // The name is always filled in from the saved login, and the password and the two switches
        // only as they were saved.
        auto next = open(Opener::Pushed);
        EXPECT_EQ(next->usernameField()->text(), "demo");
        EXPECT_EQ(next->pwdField()->text(), c.keep ? "demo1234" : "");
        EXPECT_EQ(shownOn(next->btnSavePwdForTesting()), c.keep);
        EXPECT_EQ(shownOn(next->btnAutoLoginForTesting()), c.autoLogon);
    }
}

// A refusal whose message is huge: a reply longer than any of ours is no reply at all, and a long
// message that does come is shown cut; markup is shown as text.
TEST_F(LoginTest, AHugeRefusalIsShownShort) {
    // A refusal as the login's reply: a null Body with the given Message.
    auto refusal = [](const std::string& message) {
        return Value::object({{"Body", Value::null()}, {"Message", message}}).toJson();
    };
    const std::string longMessage(200000, 'M');
    struct Case {
        const char* name;
        std::string reply;
        std::string alert;
    };
    // 20u << 20 is 20,971,520 characters, more than any reply the app takes, so the general text
    // is shown. 200,000 characters are cut to kit::kMaxMessageLength followed by "…". Markup is
    // shown as it stands.
    const Case cases[] = {
        {"a 20 MiB message", refusal(std::string(20u << 20, 'M')), "请求失败！"},
        {"200,000 characters", refusal(longMessage), std::string(kit::kMaxMessageLength, 'M') + "…"},
        {"markup", refusal("<b onclick=\"x()\">用户名</b>或密码错误"), "<b onclick=\"x()\">用户名</b>或密码错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen and a cleared record each case, and closeAlerts at the end, so
        // alertMessages holds this case's alert alone.
        auto vc = open(Opener::Pushed);
        server->clearRecords();
        server->setRawReply("User/login", c.reply);
        signIn(*vc, "demo", "demo1234");
        ASSERT_TRUE(answered("User/login"));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
        EXPECT_FALSE(AccountSession::isLoggedIn());
        closeAlerts();
    }
}

// A sign-in the server refuses with an HTTP error status shows the server's reason in place of the
// general text, whatever else the reply carried: nobody is signed in, no cookie it set is kept, and
// nothing more is asked. A reason that is not a text (or a body that is not JSON) is no reason.
TEST_F(LoginTest, ARefusedSignInShowsTheServersReason) {
    using testsupport::HostileFront;
    // The login's path as the front sees it, used both to answer it and to count how often it was
    // asked.
    const std::string login = "/api/1.0/json/User/login";
    const std::string longReason(200000, 'M');
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string alert;
    };
    // A refusal is told by the HTTP status, so a body carrying a user record and a LoginState
    // still signs nobody in. A Message that is an array or empty, and a body that is not JSON,
    // fall back to "请求失败！".
    const Case cases[] = {
        {"a wrong password", 401, R"({"Message":"用户名或密码错误"})", "用户名或密码错误"},
        {"a server error with its reason", 500, R"({"Message":"An error has occurred."})", "An error has occurred."},
        {"a refusal that carries a user record", 403,
         R"({"Body":{"UserName":"demo","ID":1003,"LoginCount":3},"LoginState":1,"Message":"账号已停用"})", "账号已停用"},
        {"a reason in markup, shown as text", 401, R"({"Message":"<b onclick=\"x()\">密码</b>错误"})",
         "<b onclick=\"x()\">密码</b>错误"},
        {"a reason of 200,000 characters", 401, R"({"Message":")" + longReason + R"("})",
         std::string(kit::kMaxMessageLength, 'M') + "…"},
        {"a reason that is no text", 401, R"({"Message":["用户名或密码错误"]})", "请求失败！"},
        {"an empty reason", 401, R"({"Message":""})", "请求失败！"},
        {"a refusal that is not JSON", 502, "<html><h1>502 Bad Gateway</h1></html>", "请求失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new front each case stands before the reference server and answers only the login,
        // with the case's status and body and a session cookie of its own.
        HostileFront front(server->apiRoot());
        front.answer(login, HostileFront::replying(c.status, c.body, "QBSESSIONID=refused; Path=/"));
        // The API base points at the front for this case and is set back at the end of the pass.
        ServerApi::setApiBaseUrl(front.root() + "/api/");
        os::HttpClient::shared().clearCookies();
        auto vc = open(Opener::Pushed);
        signIn(*vc, "demo", "demo1234");
        // The reply is awaited once the front has been asked for the login exactly once.
        ASSERT_TRUE(answeredOnceSent([&] { return front.asked(login) == 1; }));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
        EXPECT_FALSE(AccountSession::isLoggedIn());
        // The cookie the refusal set must not be kept in the shared client.
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty()) << "the refusal's cookie";
        EXPECT_FALSE(app->userSession().contains("appInfo"));
        // The login is the only request the front saw, so no later step was started after the
        // refusal.
        EXPECT_EQ(front.paths().size(), 1u) << "nothing asked after the refusal";
        // A refused sign-in stays on the form; the alert's OK then closes the alert alone.
        EXPECT_FALSE(left(*vc));
        ui::testing::pressAlertButton("OK");
        EXPECT_TRUE(alertMessages().empty());
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
    }
}

// NickName, Address and Birthday come from GetPersonalDetails and ID from the login, all merged
// into userInfo. Application information comes from SoftInfo, and AppInfo is never asked.
TEST_F(LoginTest, SignInStepsMergeTheDetailsAndAskForTheSignedInApplicationInformation) {
    auto vc = open(Opener::Pushed);
    signIn(*vc, "demo", "demo1234");
    ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
    Value info = AccountSession::userInfo();
    EXPECT_EQ(info["NickName"].str(), "演示用户");
    EXPECT_EQ(info["Address"].str(), "上海 浦东新区");
    EXPECT_EQ(info["Birthday"].str(), "1995-02-14");
    EXPECT_EQ(info["ID"].intValue(), 1003);
    EXPECT_EQ(app->userSession()["appInfo"]["Name"].str(), "综合英语");
    EXPECT_TRUE(requestsTo("user/AppInfo/quenlowcore").empty());

    // The login body as the server got it.
    auto login = requestsTo("User/login").at(0);
    auto body = Value::parseJson(login.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["UserName"].str(), "demo");
    EXPECT_EQ((*body)["Pwd"].str(), "demo1234");
    EXPECT_EQ((*body)["LoginCount"].intValue(), 0);
    EXPECT_EQ((*body)["Group"].intValue(), 0);
    EXPECT_TRUE((*body)["AppEName"].isString());
    // The details went with the session cookie the login set.
    EXPECT_NE(requestsTo("user/GetPersonalDetails").at(0).headers["cookie"].find("QBSESSIONID="), std::string::npos);
}

// Typed as a user types, 登录 tapped with the keyboard still up: the alert shows whole above the
// keyboard and its OK closes it.
TEST_F(LoginTest, FormChecksComeBeforeTheNetwork) {
    // The checks of the form come before any request, and going offline comes before the login is
    // sent.
    auto vc = open(Opener::Pushed);
    struct Case {
        const char* name;
        const char* password;
        const char* alert;
    };
    // An empty name is checked first and an empty password second; each shows its own alert.
    const Case cases[] = {{"", "x", "用户名不能为空"}, {"demo", "", "密码不能为空"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        ui::testing::clearAndType(*vc->usernameField(), c.name);
        ui::testing::clearAndType(*vc->pwdField(), c.password);
        // The tap happens with the keyboard still up, as after typing.
        ASSERT_TRUE(ui::Keyboard::isVisible());
        ui::testing::tap(*ui::testing::findByIdentifier("loginButton"));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
        ui::testing::pressAlertButton("OK");
        EXPECT_TRUE(alertMessages().empty());
        // The form, risen for the password, comes down with the keyboard: the name shows again.
        ui::testing::pressEscape();
    }
    // Forgets the alerts shown so far, so alertTitles below holds only the one for being offline.
    ui::AlertView::forgetAllShown();
    // Offline, with a whole form, the tap shows "断网提示", and after pumping the loop no login has
    // reached the server.
    app->setIsReachable(0);
    vc->usernameField()->setText("demo");
    vc->pwdField()->setText("demo1234");
    ui::testing::tap(*ui::testing::findByIdentifier("loginButton"));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"断网提示"});
    ui::testing::pump();
    EXPECT_TRUE(requestsTo("User/login").empty());
}

// The form fills in the saved login and shows the photo stored under the name in the field as it
// changes.
TEST_F(LoginTest, TheFormShowsTheSavedLoginAndThePhotoOfTheTypedName) {
    auto head = std::filesystem::path(QBHelper::headPortraitSavePath());
    // A 4×4 image from 64 bytes, four per pixel, encoded as JPEG and written as the photo of
    // "stu".
    auto photo = ui::Image::fromPixels(4, 4, std::vector<std::uint8_t>(64, 90))->jpegData(0.9);
    ASSERT_TRUE(photo);
    std::ofstream(head / "stu.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(photo->data()), static_cast<std::streamsize>(photo->size()));
    if (keychainAvailable()) {
        // A saved login "stu"/"pw", which the form reads when it opens.
        ASSERT_TRUE(os::Keychain::write(AppDelegate::kKeychainService, "stu", "pw"));
    }

    auto vc = open(Opener::Pushed);
    if (keychainAvailable()) {
        EXPECT_EQ(vc->usernameField()->text(), "stu");
        EXPECT_EQ(vc->pwdField()->text(), "pw");
        EXPECT_TRUE(vc->userImageForTesting()->image()) << "the photo of the saved name";
    }
    // Typing a name shows its photo (none here) and empties the password.
    vc->pwdField()->setText("pw");
    // Typing "stu1" empties the password and finds no photo; deleting one character gets back to
    // "stu" and its photo.
    ui::testing::clearAndType(*vc->usernameField(), "stu1");
    EXPECT_EQ(vc->usernameFieldTextForTesting(), "stu1");
    EXPECT_EQ(vc->pwdField()->text(), "");
    EXPECT_FALSE(vc->userImageForTesting()->image());
    vc->usernameField()->deleteBackward();
    EXPECT_EQ(vc->usernameFieldTextForTesting(), "stu");
    EXPECT_TRUE(vc->userImageForTesting()->image());
    // Blanks are taken out when editing ends.
    ui::testing::clearAndType(*vc->usernameField(), " s t u ");
    vc->usernameField()->resignFirstResponder();
    EXPECT_EQ(vc->usernameFieldTextForTesting(), "stu");
    EXPECT_TRUE(vc->userImageForTesting()->image());
    // The password field has secure entry: the page gets dots.
    vc->pwdField()->setText("secret");
    // describe gives the field as the page shows it: one dot for each of the six characters of
    // "secret".
    Value described;
    vc->pwdField()->describe(described);
    EXPECT_EQ(described["text"].str(), "••••••");
}

// A head photo is stored only under a name that cannot leave the photo folder or hold a NUL.
TEST_F(LoginTest, HeadPhotosAreStoredOnlyUnderPlainNames) {
    struct Case {
        std::string name;
        bool stored;
    };
    // std::string("de\0mo", 5) keeps the NUL inside the name; a name with a space is stored, while
    // ".", "..", "../demo" and the empty name are not.
    const Case cases[] = {{"demo", true}, {"de mo", true}, {"../demo", false},
                          {"..", false},  {".", false},    {std::string("de\0mo", 5), false},
                          {"", false}};
    auto head = std::filesystem::path(QBHelper::headPortraitSavePath());
    // Fetched, then stored as a completed sign-in stores it.
    auto store = [](const std::string& name, const Value& id) {
        if (auto jpeg = LoginViewController::downloadImage(name, id)) LoginViewController::saveImage(*jpeg, name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and made again each case, so the only .jpg files found are the
        // ones this case stored.
        std::filesystem::remove_all(head);
        std::filesystem::create_directories(head);
        store(c.name, Value(1003));
        std::vector<std::string> files;
        // The walk starts at the folder's parent, so a file written outside it through "../" is
        // found too.
        for (const auto& e : std::filesystem::recursive_directory_iterator(head.parent_path()))
            if (e.path().extension() == ".jpg") files.push_back(e.path().filename().string());
        if (c.stored) {
            ASSERT_EQ(files, std::vector<std::string>{c.name + ".jpg"});
            auto image = ui::Image::imageWithContentsOfFile(head / (c.name + ".jpg"));
            ASSERT_TRUE(image);
            EXPECT_EQ(image->format(), ui::Image::Format::Jpeg);
        } else {
            EXPECT_TRUE(files.empty());
        }
        // headPhotoPath and headPhoto must agree with what was stored.
        EXPECT_EQ(AccountSession::headPhotoPath(c.name).has_value(), c.stored);
        EXPECT_EQ(static_cast<bool>(AccountSession::headPhoto(c.name)), c.stored);
    }
    // A folder where the photo would be is no photo.
    std::filesystem::create_directories(head / "folder.jpg");
    EXPECT_FALSE(AccountSession::headPhoto("folder"));
    // A user without a photo on the server, and a photo already saved, give nothing to store; a
    // saved photo is not replaced.
    EXPECT_FALSE(LoginViewController::downloadImage("nophoto", Value(1002)));
    EXPECT_FALSE(std::filesystem::exists(head / "nophoto.jpg"));
    std::ofstream(head / "kept.jpg") << "mine";
    // An existing photo makes downloadImage return nothing, and saveImage leaves the file's "mine"
    // as it was.
    EXPECT_FALSE(LoginViewController::downloadImage("kept", Value(1003)));
    LoginViewController::saveImage("theirs", "kept");
    std::ifstream in(head / "kept.jpg");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "mine");

    // A server whose "photo" is a picture followed by megabytes: no photo is kept of it.
    auto jpeg = ui::Image::fromPixels(4, 4, std::vector<std::uint8_t>(64, 90))->jpegData(0.9);
    ASSERT_TRUE(jpeg);
    // A server of its own answers the two photo paths: id 1 gets the JPEG alone, id 2 gets it
    // followed by 5 << 20 zero bytes, 5,242,880 in all.
    httplib::Server photos;
    for (const auto& [path, padding] : {std::pair{"/Img_UID/1.jpg", size_t(0)}, std::pair{"/Img_UID/2.jpg", size_t(5) << 20}})
        photos.Get(path, [&jpeg, padding](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(jpeg->begin(), jpeg->end()) + std::string(padding, '\0'), "image/jpeg");
        });
    // The port is picked by the system and used for the API base below.
    const int port = photos.bind_to_any_port("127.0.0.1");
    auto listening = os::startListening(photos);
    // With the API base on this server, ids 1 and 2 are fetched from its two paths.
    ServerApi::setApiBaseUrl("http://127.0.0.1:" + std::to_string(port) + "/api/");
    store("small", Value(1));
    store("padded", Value(2));
    // The server is stopped and its thread joined before the reference server's base is put back.
    photos.stop();
    listening.join();
    ServerApi::setApiBaseUrl(server->apiBaseUrl());
    EXPECT_TRUE(std::filesystem::exists(head / "small.jpg"));
    EXPECT_FALSE(std::filesystem::exists(head / "padded.jpg"));
}

// A head photo saved before is the account's own: a sign-in neither replaces it nor, failing,
// takes it away.
TEST_F(LoginTest, ASignInKeepsTheHeadPhotoThatWasThere) {
    // A photo already there, with "mine" as its content, must still read "mine" after each
    // sign-in.
    const auto photo = std::filesystem::path(QBHelper::headPortraitSavePath()) / "demo.jpg";
    auto read = [&] {
        std::ifstream in(photo, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The failing sign-in runs first, with a null details body, so the photo survives a failure
    // before it meets a whole sign-in.
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failing" : "whole");
        AccountSession::logout(false);
        server->clearRecords();
        std::ofstream(photo, std::ios::binary) << "mine";
        if (fails) server->setReplyFault("user/GetPersonalDetails", ReplyFault::NullBody);
        auto vc = open(Opener::Pushed);
        signIn(*vc, "demo", "demo1234");
        ASSERT_TRUE(answered(fails ? "user/GetPersonalDetails" : "user/SoftInfo/quenlowcore"));
        EXPECT_EQ(AccountSession::isLoggedIn(), !fails);
        EXPECT_EQ(read(), "mine");
        // Lets the failure's toast go before the next pass.
        ui::testing::wait(2);  // the toast goes
    }
}

// A sign-in screen that a recovery pushed above the one the user opened (with the recovery's
// screens between): its sign-in leaves with all of them, the way the first one came, and the
// first one's delegate hears of it.
TEST_F(LoginTest, ASignInAboveTheOpenedSignInScreenLeavesWithTheWholeRoad) {
    // The same climb is done for each opener that gives the first screen a navigation controller.
    for (Opener opener : {Opener::Pushed, Opener::Modal, Opener::StolenRoot}) {
        SCOPED_TRACE(static_cast<int>(opener));
        AccountSession::logout(false);
        app->userSession().erase("appInfo");
        app->setSidePanelVC(nullptr);
        server->clearRecords();
        auto delegate = std::make_shared<RecordingLoginDelegate>();
        auto first = open(opener, delegate);
        // Even presented or made root, the first screen sits in a navigation controller; the
        // second screen is pushed on it.
        auto* nav = first->navigationController();
        ASSERT_TRUE(nav);
        // A plain screen pushed above the first stands for the screens between the two sign-in
        // screens.
        ScreenRegistry::push(*first, std::make_shared<ui::ViewController>());  // the recovery's screens
        ui::testing::settle();
        auto second = makeLogin();
        nav->pushViewController(second, false);
        ui::testing::settle();
        signIn(*second, "demo", "demo1234");
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore"));
        ui::testing::settle();
        EXPECT_TRUE(AccountSession::isLoggedIn());
        // The delegate set on the first screen, not on the second, hears the success.
        EXPECT_EQ(delegate->successes, 1) << "the opened screen's delegate";
        // From the stolen root the sign-in rebuilds the main screen, so there is no road to check.
        if (opener == Opener::StolenRoot) {
            EXPECT_TRUE(mainScreenRebuilt());
            continue;
        }
        EXPECT_TRUE(left(*first));
        EXPECT_TRUE(left(*second));
        if (opener == Opener::Pushed) {
            // Pushed, the navigation goes back to base; presented, nothing is left presented over
            // base.
            EXPECT_EQ(base->navigationController()->topViewController(), base);
        } else {
            EXPECT_FALSE(base->presentedViewController());
        }
    }
}

// The head photo fetched at sign-in trickles a byte every 2 s: the sign-in goes on without it
// within seconds (its overlay gone, the screen left) and the account keeps the default head.
TEST_F(LoginTest, ASignInGoesOnWithoutAPhotoThatDoesNotComeInTime) {
    // Every chunk of the photo waits 40 × 50 ms, two seconds, before writing one 0xff byte, and
    // stops early when the front stops.
    testsupport::HostileFront front(server->apiRoot());
    front.answer("/Img_UID/", [&front](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/jpeg", [&front](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 40 && !front.stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (front.stopping() || !sink.write("\xff", 1)) return false;
            front.sent(1);
            return true;
        });
    });
    ServerApi::setApiBaseUrl(front.root() + "/api/");
    const auto photo = std::filesystem::path(QBHelper::headPortraitSavePath()) / "demo.jpg";
    std::filesystem::remove(photo);

    auto vc = open(Opener::Pushed);
    signIn(*vc, "demo", "demo1234");
    // A byte sent means the photo was asked for while the sign-in's overlay is up.
    ASSERT_TRUE(waitFor([&] { return front.bytesSent() > 0; })) << "the photo is asked for";
    EXPECT_TRUE(overlayShown());
    // The sign-in must finish and its overlay go within a wait whose limit is 20.
    ASSERT_TRUE(waitFor([&] { return AccountSession::isLoggedIn() && !overlayShown(); }, 20));
    ui::testing::settle();
    EXPECT_TRUE(left(*vc));
    // No photo file is written from the bytes that came.
    EXPECT_FALSE(std::filesystem::exists(photo)) << "the default head";
    ServerApi::setApiBaseUrl(server->apiBaseUrl());
}

// The close button goes back the way the screen came: popped, dismissed, or, from the stolen root,
// a rebuilt main screen.
TEST_F(LoginTest, ClosingGoesBackTheWayTheScreenCame) {
    auto pushed = open(Opener::Pushed);
    ui::testing::tap(*pushed->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_TRUE(left(*pushed));

    auto presented = open(Opener::Modal);
    ui::testing::tap(*presented->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_TRUE(left(*presented));
    EXPECT_FALSE(base->presentedViewController());

    // A stolen screen rebuilds the main screen without the automatic sign-in.
    auto stolen = open(Opener::StolenRoot);
    ui::testing::tap(*stolen->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    EXPECT_TRUE(mainScreenRebuilt());
    auto home = std::dynamic_pointer_cast<HomeStandIn>(app->mainInterfaceVC());
    ASSERT_TRUE(home);
    // Closing the stolen screen sets isUnLogon, so the rebuilt home does not sign in by itself.
    EXPECT_TRUE(home->isUnLogon);
    // The side menu of the rebuilt screen is the MenuStandIn registered as "evenmore".
    EXPECT_TRUE(std::dynamic_pointer_cast<MenuStandIn>(app->evenMoreVC()));
}

// Both ways out end the session the same way; only the side menu's marks the logout as the user's.
TEST_F(LoginTest, OneLogoutForEveryWayOutOfTheAccount) {
    struct Case {
        const char* name;
        bool explicitLogout;
    };
    const Case cases[] = {{"the home screen's", false}, {"the side menu's", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new menu each case, so its header count starts at 0.
        auto menu = std::make_shared<MenuStandIn>();
        app->setEvenMoreVC(menu);
        app->userSession().erase("isUserLogout");
        // The automatic sign-in's: a saved login with 自动登录 on.
        if (keychainAvailable()) {
            ASSERT_TRUE(os::Keychain::write(AppDelegate::kKeychainService, "demo", "demo1234"));
        }
        // The default on, as a saved automatic sign-in leaves it.
        defaults().setInteger(1, "isAutoLogon");
        auto vc = open(Opener::Hidden);
        vc->setUsernameFieldText("demo");
        vc->setPwdFieldText("demo1234");
        vc->loginAction();
        // The server's record is not cleared between cases, so the second case waits for the
        // second SoftInfo answer.
        ASSERT_TRUE(answered("user/SoftInfo/quenlowcore", &c == &cases[0] ? 1 : 2));
        ASSERT_TRUE(AccountSession::isLoggedIn());
        ASSERT_FALSE(os::HttpClient::shared().cookies().cookies().empty());

        // The side menu's userLogout calls AccountSession::logout(true); the home screen's way is
        // logout(false).
        if (c.explicitLogout)
            menu->userLogout();
        else
            AccountSession::logout(false);
        EXPECT_FALSE(AppDelegate::hasAutoLoginTimer());
        EXPECT_FALSE(AccountSession::isLoggedIn());
        // isUserLogout is set only by the side menu's logout.
        EXPECT_EQ(app->userSession()["isUserLogout"].boolValue(), c.explicitLogout);
        EXPECT_TRUE(os::HttpClient::shared().cookies().cookies().empty());
        // Either way the menu's logged-out header is shown exactly once.
        EXPECT_EQ(menu->headers, 1);
        if (keychainAvailable()) {
            // Neither logout removes the saved login.
            EXPECT_EQ(savedAccount(), "demo/demo1234") << "the saved login stays";
        }
        // Only the side menu's logout turns isAutoLogon off.
        EXPECT_EQ(defaults().boolForKey("isAutoLogon"), !c.explicitLogout) << "no later start signs in by itself";
    }
}

}  // namespace
