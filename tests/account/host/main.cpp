// The account screens in the browser, for the browser tests: a screen of buttons opening
// registration, sign-in, password recovery, the personal centre and data, the security settings
// and feedback, over the reference server run in-process. The server's captchas, SMS codes and
// mails are printed as it sends them ("captcha <id> <text>", "sms to <number>: <code>", "mail to
// <address>: ..."), and "signed in: <name>" once a sign-in has set up the session.
//
//   qbank-account-host --home <dir> [--ui-port <n>]
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "account/AccountScreens.h"
#include "account/AccountSession.h"
#include "account/AccountSettings.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionHooks.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"
#include "platform/os/Timer.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"
#include "qbank_config.h"
#include "tools/refserver/RefServer.h"

namespace fs = std::filesystem;

namespace {

// The root menu: each button pushes the screen registered under its id, and a label below shows
// whether a session is signed in.
class MenuScreen : public ui::ViewController {
public:
    void viewDidLoad() override {
        setTitle("账号");
        auto& v = *view();
        v.setBackgroundColor(ui::Color::white(0.93));
        // Each pair is a title and a registry id; the id also makes the button identifier
        // "open-<id>" that the browser tests look up.
        const char* entries[][2] = {{"注册", "register2"},         {"登录", "login"},
                                    {"找回密码", "FindPassWord2ViewController"}, {"个人中心", "myCenter"},
                                    {"个人资料", "personalData"},   {"安全设置", "safeSetup"},
                                    {"意见反馈", "feedback"}};
        // Buttons are 36 high and stacked 44 apart from y 20, so after seven the loop leaves y at
        // 328 and the status label sits at 338.
        double y = 20;
        for (auto& e : entries) {
            auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(20, y, 280, 36));
            b->setTitle(e[0]);
            b->setIdentifier(std::string("open-") + e[1]);
            std::string id = e[1];
            // The id is copied into the lambda as a string, so it stays valid after viewDidLoad
            // returns and the local entries array is gone.
            b->addTarget(ui::TouchUpInside, [this, id](ui::Control&) { ScreenRegistry::push(*this, ScreenRegistry::instantiate(id)); });
            v.addSubview(b);
            y += 44;
        }
        status = std::make_shared<ui::Label>(ui::Rect(20, y + 10, 280, 24));
        status->setIdentifier("status");
        v.addSubview(status);
    }
    // The label is refreshed on every appearance, so coming back from sign-in shows the new user's
    // name.
    void viewWillAppear(bool animated) override {
        ui::ViewController::viewWillAppear(animated);
        status->setText(AccountSession::isLoggedIn() ? "已登录：" + AccountSession::userInfo()["UserName"].stringValue() : "未登录");
    }
    std::shared_ptr<ui::Label> status;
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> home, resources;
    web::UiServerOptions ui;
    os::CommandLine cl("qbank-account-host");
    // The port is read as a number no larger than 65535.
    cl.option("--ui-port", "<n>", "the browser page's port (default 0: any free port)", os::CommandLine::number(ui.port, 65535))
        .option("--home", "<dir>", "the app home", os::CommandLine::text(home))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources));
    // Any parse outcome other than Run, such as help or bad input, ends the program with the
    // status CommandLine gives for it.
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);

    // SIGINT and SIGTERM are blocked before the server, renderer and stop thread start, so every
    // later thread inherits the mask and the signals reach only the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    os::RunLoop::main();
    os::Paths::setHome(home.value_or(os::Paths::home()));
    if (resources) os::Bundle::setResourcePath(*resources);
    // Reachability is forced to Wi-Fi so the screens act as if they are online.
    os::Reachability::setTestStatus(os::Reachability::ReachableViaWiFi);

    refserver::RefServer server({QBANK_SAMPLEDATA_DIR});
    std::string error;
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }
    // Each announced line is flushed at once, so a test reading stdout through a pipe sees a
    // captcha or code as soon as it is sent.
    server.setAnnounce([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    std::printf("api %s\n", server.apiRoot().c_str());
    ServerApi::setApiBaseUrl(server.apiBaseUrl());
    ServerApi::setVerifyBaseUrl(server.verifyBaseUrl());
    AccountSettings::setMobileSiteUrl(server.mobileSiteUrl());
    os::UserDefaults::standardUserDefaults().setObject(os::Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                       "saveAppName");

    // Screens are registered before the menu exists, because its buttons instantiate them by id.
    registerAccountScreens();
    installSessionHooks();
    auto app = std::make_shared<AppDelegate>();
    ui::Application::sharedApplication().setDelegate(app);
    web::UiServer renderer(ui);
    if (!renderer.start(&error)) {
        os::log::error(error);
        return 1;
    }
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(std::make_shared<ui::NavigationController>(std::make_shared<MenuScreen>()));
    window->makeKeyAndVisible();
    app->setWindow(window);
    // The timer checks every 0.2 s and prints the sign-in line once; told lives on main's stack,
    // which outlasts the run loop.
    bool told = false;
    os::Timer::scheduled(0.2, true, [&told](os::Timer&) {
        if (told || !AccountSession::isLoggedIn()) return;
        told = true;
        std::printf("signed in: %s\n", AccountSession::userInfo()["UserName"].stringValue().c_str());
        std::fflush(stdout);
    });

    // The stop thread posts the stop to the main loop, so the loop ends on its own thread, and the
    // renderer and server are stopped only after run returns.
    std::thread([stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        os::RunLoop::main().post([] { os::RunLoop::main().stop(); });
    }).detach();
    os::RunLoop::main().run();
    renderer.stop();
    server.stop();
    return 0;
}
