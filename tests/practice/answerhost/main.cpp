// The answering screen in the browser, for the browser tests and for walking it by hand: the
// sample bank in the home, "student1" signed in against the reference server (in-process), and a
// small menu that opens a chapter's practice or test the way the chapter list does. Each answer
// log the server receives is printed as "replylog <json>".
//
//   qbank-answer-host --home <dir> [--ui-port <n>] [--chapter <id>]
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
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"
#include "practice/ExammingViewController.h"
#include "practice/PracticeScreens.h"
#include "practice/TestBuilder.h"
#include "practice/TestPager.h"
#include "qbank_config.h"
#include "tools/refserver/RefServer.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

class MenuScreen : public ui::ViewController {
public:
    std::string chapter = "100";

    void loadView() override {
        auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
        root->setBackgroundColor(ui::Color::white(0.95));
        setTitle("章节");
        auto weak = std::weak_ptr<MenuScreen>(std::static_pointer_cast<MenuScreen>(shared_from_this()));
        auto button = [&](const char* title, double y, bool test) {
            auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{60, y, 200, 44});
            b->setTitle(title);
            b->addTarget(weak, ui::TouchUpInside, [weak, test](ui::Control&) {
                if (auto self = weak.lock()) self->open(test);
            });
            root->addSubview(b);
        };
        button("章节练习", 120, false);
        button("章节测试", 190, true);
        setView(root);
    }

    // As the chapter list opens a chapter: its test from the server, built from the bank.
    void open(bool test) {
        auto reply = std::make_shared<AbstractService>()->doGetSynchronousRequest(
            ServerApi::apiUrl("1.0/json/exam/%@/Chapter/Test/%@", {"quenlowcore", chapter}));
        auto questions = TestBuilder::changeJSonToTestArrayByDB(reply["Body"]);
        if (!questions) return os::log::error("the chapter's test did not come");
        auto vc = ScreenRegistry::instantiateAs<ExammingViewController>("examming");
        vc->setTestPager(std::make_shared<TestPager>(*questions));
        vc->originalMode = test ? 1 : 0;
        vc->functionState = test ? 9 : 1;
        vc->chapterName = reply["Body"]["Name"].stringValue();
        vc->chapterID = chapter;
        vc->testsJSON = reply;
        vc->isChapterTest = !test;
        vc->isAllow = true;
        if (auto app = QBHelper::getAppdelegate()) app->setCurrentModule(test ? AppDelegate::kChapterTest : AppDelegate::kChapterPractice);
        ScreenRegistry::push(*this, vc);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> home, resources;
    std::optional<std::string> chapter;
    web::UiServerOptions ui;
    os::CommandLine cl("qbank-answer-host");
    cl.option("--ui-port", "<n>", "the browser page's port (default 0: any free port)", os::CommandLine::number(ui.port, 65535))
        .option("--home", "<dir>", "the app home", os::CommandLine::text(home))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources))
        .option("--chapter", "<id>", "the chapter whose test opens (default 100)", os::CommandLine::text(chapter));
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
    server.setReplyLogObserver([](const refserver::ReplyLog& log) {
        std::printf("replylog %s\n", log.body.toJson().c_str());
        std::fflush(stdout);
    });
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
    web::UiServer page(ui);
    if (!page.start(&error)) {
        os::log::error(error);
        return 1;
    }
    auto menu = std::make_shared<MenuScreen>();
    if (chapter) menu->chapter = *chapter;
    auto window = std::make_shared<ui::Window>();
    app->setWindow(window);
    window->setRootViewController(std::make_shared<ui::NavigationController>(menu));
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
