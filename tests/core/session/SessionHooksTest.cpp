// What the libraries below the session report to it through the hooks it installs.
#include <thread>

#include "core/net/RandomTest.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBLogHelper.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Analytics.h"
#include "platform/os/Bundle.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

namespace {

// Reaches the bank's error count as a patch on the installation worker does.
struct FailingPatch : BaseDAO {
    // Called on a separate thread here. The error count it raises reaches the delegate only by way
    // of the main run loop, as the last test shows.
    static void fail() { raiseSqlErrorNumber("no such table: Test_Delete"); }
};

// Counts the calls that reach the delegate; a count of zero or one shows whether the session's
// hooks kept the reply from the caller.
struct Quiet : RandomTestDelegate {
    int calls = 0;
    void didGetRandomTest(bool, const Value&) override { ++calls; }
};

// A screen carrying only a title, so page-view names can be checked against it.
struct Titled : ui::ViewController {
    explicit Titled(std::string t) { setTitle(std::move(t)); }
};

class SessionHooksTest : public CoreFixture {};

// The server forces a logout on the next request. The session then drops userInfo, takes down the
// overlay and shows the warning alert, all without telling the caller's delegate. The side menu's
// logout and the switch to the login screen happen only after the alert's button is pressed and
// the run loop has pumped and settled. The login screen comes from the factory registered under
// "login" and is marked stolen.
TEST_F(SessionHooksTest, ForcedLogoutEndsTheLoginAndShowsTheStolenLoginScreen) {
    startServer();
    ScreenRegistry::registerScreen("login", [] { return std::make_shared<TestLoginScreen>(); });
    auto menu = std::make_shared<TestSideMenu>();
    app->setEvenMoreVC(menu);
    app->userSession().set("userInfo", Value::object({{"UserName", "student1"}, {"Pwd", "Pass1234"}}));
    server->setForceLogout(true);

    auto quiet = std::make_shared<Quiet>();
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(quiet);
    client->getRandomTest("quenlowcore", "20");
    ASSERT_TRUE(waitFor([&] { return !client->randomTestService->httpRequest(); }));
    EXPECT_EQ(quiet->calls, 0) << "the caller never hears of it";
    EXPECT_FALSE(app->userSession().contains("userInfo"));
    EXPECT_FALSE(overlayShown());
    auto alert = ui::testing::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "警告");
    EXPECT_EQ(alert->message(), "您的帐号已被抢登！请重新登录");
    EXPECT_EQ(menu->logouts, 0);

    ui::testing::pressAlertButton("确定");
    ui::testing::pump();
    ui::testing::settle();
    EXPECT_EQ(menu->logouts, 1);
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(env.window().rootViewController());
    ASSERT_TRUE(nav);
    auto login = std::dynamic_pointer_cast<TestLoginScreen>(nav->topViewController());
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->stolen);
}

// Bytes are added to today's count only when the reachability status is not Wi-Fi: a Wi-Fi request
// leaves the count at 0, and the same request over another network raises it.
TEST_F(SessionHooksTest, TransferredBytesAreCountedOffWiFi) {
    startServer();
    auto today = [] { return QBLogHelper::sharedInstance().getDayBytes(QBLogHelper::dayKey()); };
    auto request = [&] {
        auto service = std::make_shared<AbstractService>();
        bool done = false;
        service->setFinishedBlock([&](AbstractService&, const Value&) { done = true; });
        service->doGetRequest(ServerApi::apiUrl("1.0/json/sys/Quote"), false);
        EXPECT_TRUE(waitFor([&] { return done; }));
    };
    os::Reachability::setTestStatus(os::Reachability::ReachableViaWiFi);
    request();
    EXPECT_EQ(today(), 0u);
    os::Reachability::setTestStatus(os::Reachability::ReachableViaOther);
    request();
    EXPECT_GT(today(), 0u);
}

TEST_F(SessionHooksTest, TheProgressOverlayCoversTheKeyWindowWhileTheRequestRuns) {
    startServer();
    // A slow reply holds the request open, so the overlay can be inspected while it runs;
    // releaseHeldReplies lets the reply through.
    server->setReplyFault("exam/GetRandomTest", refserver::ReplyFault::Slow);
    auto quiet = std::make_shared<Quiet>();
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(quiet);
    client->getRandomTest("quenlowcore", "20");
    ASSERT_TRUE(waitFor([&] { return client->randomTestService->hudView() != nullptr; }));
    auto isHud = [](const ui::View& v) { return dynamic_cast<const ui::HUD*>(&v) != nullptr; };
    auto huds = ui::testing::findAll(isHud);
    // Exactly one HUD exists, placed on the window itself rather than on any screen, showing the
    // indeterminate spinner with the localized alertMessage.
    ASSERT_EQ(huds.size(), 1u);
    auto hud = std::dynamic_pointer_cast<ui::HUD>(huds[0]);
    EXPECT_EQ(hud->superview(), &env.window());
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->look().mode, ui::HUD::Mode::Indeterminate);
    EXPECT_EQ(hud->look().labelText, os::Bundle::localizedString("alertMessage"));
    EXPECT_EQ(quiet->calls, 0);

    ASSERT_TRUE(releaseHeldReplies());
    EXPECT_EQ(quiet->calls, 1);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(client->randomTestService->hudView(), nullptr);
    // After the reply, the HUD is removed from the window at once, with no fade left pending, and
    // the service no longer holds it.
    EXPECT_TRUE(ui::testing::findAll(isHud).empty()) << "removed from the window at once";
}

// Page names are the saved app's Value, a dash and the screen's title, for example "abc-设置".
// Pushing the second screen ends the first one's page, popping starts it again, and removing the
// root ends the last page. Analytics::reset runs first so that only these records are compared.
TEST_F(SessionHooksTest, PageViewsOfEveryScreenAsItIsShownAndHidden) {
    os::Analytics::reset();
    QBAppStatistics::startUsageTracking();
    app->userSession().set("saveAppName", Value::object({{"Key", "英语"}, {"Value", "abc"}}));
    auto first = std::make_shared<Titled>("设置");
    auto nav = std::make_shared<ui::NavigationController>(first);
    env.show(nav);
    nav->pushViewController(std::make_shared<Titled>("字体"), false);
    nav->popViewControllerAnimated(true);
    ui::testing::settle();
    env.window().setRootViewController(nullptr);
    ui::testing::settle();

    std::vector<os::Analytics::Record> pages;
    for (const auto& r : os::Analytics::records())
        if (r.kind == "pageStart" || r.kind == "pageEnd") pages.push_back(r);
    // The navigation controller that holds them is no screen of its own.
    EXPECT_EQ(pages, (std::vector<os::Analytics::Record>{{"pageStart", "abc-设置", ""},
                                                         {"pageEnd", "abc-设置", ""},
                                                         {"pageStart", "abc-字体", ""},
                                                         {"pageEnd", "abc-字体", ""},
                                                         {"pageStart", "abc-设置", ""},
                                                         {"pageEnd", "abc-设置", ""}}));
}

TEST_F(SessionHooksTest, FailedPatchStatementsCountOnTheDelegate) {
    // Each thread is joined before the next starts, so two errors are raised. They stay uncounted
    // until the main run loop is drained, after which the count is 2.
    std::thread(FailingPatch::fail).join();
    std::thread(FailingPatch::fail).join();
    EXPECT_EQ(app->SqlErrorNumber(), 0) << "counted on the main thread";
    os::RunLoop::main().drain();
    EXPECT_EQ(app->SqlErrorNumber(), 2);
}

}  // namespace
