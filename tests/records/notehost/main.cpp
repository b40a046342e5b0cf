// The notes screens in the browser, for the browser test and for walking them by hand: the
// sample bank in the home, "student1" signed in against the reference server (in-process), and a
// small menu that opens question 11 on the answering screen (whose notes button opens its notes)
// or my notes, the way the home screen's grid does.
//
//   qbank-notes-host --home <dir> [--ui-port <n>]
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionHooks.h"
#include "core/store/BaseDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"
#include "practice/ExammingViewController.h"
#include "practice/PracticeScreens.h"
#include "practice/TestBuilder.h"
#include "practice/TestPager.h"
#include "qbank_config.h"
#include "records/NoteScreens.h"
#include "tools/refserver/RefServer.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

class MenuScreen : public ui::ViewController {
public:
    void loadView() override {
        auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
        root->setBackgroundColor(ui::Color::white(0.95));
        setTitle("笔记");
        auto weak = std::weak_ptr<MenuScreen>(std::static_pointer_cast<MenuScreen>(shared_from_this()));
        auto button = [&](const char* title, double y, void (MenuScreen::*action)()) {
            auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{60, y, 200, 44});
            b->setTitle(title);
            b->addTarget(weak, ui::TouchUpInside, [weak, action](ui::Control&) {
                if (auto self = weak.lock()) ((*self).*action)();
            });
            root->addSubview(b);
        };
        button("练习第11题", 120, &MenuScreen::practice);
        button("我的笔记", 190, &MenuScreen::myNotes);
        setView(root);
    }

    // Question 11 in practice, as a note's question opens.
    void practice() {
        auto reply = std::make_shared<AbstractService>()->doGetSynchronousRequest(
            ServerApi::apiUrl("1.0/json/exam/FTbyAID/%@/%@", {"quenlowcore", "11"}));
        auto questions = TestBuilder::changeJSonToTestArrayByDB(reply["Body"]);
        if (!questions || questions->empty()) return os::log::error("question 11 did not come");
        auto vc = ScreenRegistry::instantiateAs<ExammingViewController>("examming");
        vc->setTestPager(std::make_shared<TestPager>(*questions));
        vc->unSaveRecord = true;
        ScreenRegistry::push(*this, vc);
    }
    void myNotes() {
        if (auto vc = ScreenRegistry::instantiate("mainNote")) ScreenRegistry::push(*this, vc);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> home, resources;
    web::UiServerOptions ui;
    os::CommandLine cl("qbank-notes-host");
    cl.option("--ui-port", "<n>", "the browser page's port (default 0: any free port)", os::CommandLine::number(ui.port, 65535))
        .option("--home", "<dir>", "the app home", os::CommandLine::text(home))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources));
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    os::RunLoop::main();
    os::Paths::setHome(home.value_or(os::Paths::home()));
    if (resources) os::Bundle::setResourcePath(*resources);

    refserver::RefServer server({QBANK_SAMPLEDATA_DIR});
    std::string error;
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }
    ServerApi::setApiBaseUrl(server.apiBaseUrl());
    ServerApi::setUpdateBaseUrl(server.updateBaseUrl());
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                       "saveAppName");
    fs::path bank = BaseDAO().getDBPath("").value();
    fs::create_directories(bank.parent_path());
    fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bank, fs::copy_options::overwrite_existing);

    installSessionHooks();
    auto app = std::make_shared<AppDelegate>();
    ui::Application::sharedApplication().setDelegate(app);
    app->setIsReachable(os::Reachability::ReachableViaWiFi);
    auto login = std::make_shared<AbstractService>()->doPostSynchronousRequest(
        ServerApi::apiUrl("1.0/json/User/login"), Value::object({{"UserName", "student1"}, {"Pwd", "Pass1234"}}).toJson());
    if (!login["Body"].isObject()) {
        os::log::error("student1 could not sign in");
        return 1;
    }
    app->userSession().set("userInfo", login["Body"]);
    auto appInfo = std::make_shared<AbstractService>()->doGetSynchronousRequest(
        ServerApi::apiUrl("1.0/json/user/SoftInfo/%@", {"quenlowcore"}));
    app->userSession().set("appInfo", appInfo["Body"]);

    registerPracticeScreens();
    registerNoteScreens();
    web::UiServer page(ui);
    if (!page.start(&error)) {
        os::log::error(error);
        return 1;
    }
    auto window = std::make_shared<ui::Window>();
    app->setWindow(window);
    window->setRootViewController(std::make_shared<ui::NavigationController>(std::make_shared<MenuScreen>()));
    window->makeKeyAndVisible();

    std::thread([stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        os::RunLoop::main().post([] { os::RunLoop::main().stop(); });
    }).detach();
    os::RunLoop::main().run();
    page.stop();
    server.stop();
    return 0;
}
