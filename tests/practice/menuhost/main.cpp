// The exam menu, the chapter list, the mock exam, quick practice and the search in the browser,
// for the browser tests: the menu over the sample bank with the reference server in-process. In
// place of the answering screen a screen shows what it was handed (labels "handover": mode, redo
// mode and state; "handoverRun": length and position; "handoverName"; "handoverQuestion"); a bar
// button on the menu opens the search.
//
//   qbank-menu-host --home <dir> [--ui-port <n>]
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/net/ServerApi.h"
#include "core/session/ScreenRegistry.h"
#include "core/store/BaseDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"
#include "practice/ExammingHandOver.h"
#include "practice/PracticeScreens.h"
#include "practice/SimulateExamsViewController.h"
#include "practice/TestPager.h"
#include "qbank_config.h"
#include "tools/refserver/RefServer.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

// Where the answering screen will stand: it says what it was handed.
class HandOverScreen : public ui::ViewController, public ExammingEntry {
public:
    void setUp(const ExammingSetup& s) override {
        size_t at = 0;
        const auto& run = s.testPager->testArray;
        for (size_t i = 0; i < run.size(); ++i)
            if (run[i] == s.testPager->currentTest) at = i;
        lines_ = {"mode " + std::to_string(s.originalMode) + " redo " + std::to_string(s.redoMode) + " state " +
                      std::to_string(s.functionState),
                  "questions " + std::to_string(run.size()) + " at " + std::to_string(at + 1), "name " + s.chapterName.value_or(""),
                  run.empty() ? "" : run[at]->MainTitle.value_or("")};
    }
    void viewDidLoad() override {
        setTitle("examming");
        view()->setBackgroundColor(ui::Color::whiteColor());
        const char* ids[] = {"handover", "handoverRun", "handoverName", "handoverQuestion"};
        for (size_t i = 0; i < lines_.size(); ++i) {
            auto label = std::make_shared<ui::Label>(ui::Rect{10, 80 + 30.0 * static_cast<double>(i), 300, i < 3 ? 24.0 : 120.0});
            label->setNumberOfLines(i < 3 ? 1 : 0);
            label->setIdentifier(ids[i]);
            label->setText(lines_[i]);
            view()->addSubview(label);
        }
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> home, resources;
    web::UiServerOptions ui;
    os::CommandLine cl("qbank-menu-host");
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

    refserver::RefServer api({QBANK_SAMPLEDATA_DIR});
    std::string error;
    if (!api.start(&error)) {
        os::log::error(error);
        return 1;
    }
    ServerApi::setApiBaseUrl(api.apiBaseUrl());
    ServerApi::setUpdateBaseUrl(api.updateBaseUrl());
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                       "saveAppName");
    fs::path bank = BaseDAO().getDBPath("").value();
    fs::create_directories(bank.parent_path());
    fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bank, fs::copy_options::overwrite_existing);

    registerPracticeScreens();
    ScreenRegistry::registerScreen("examming", [] { return std::make_shared<HandOverScreen>(); });
    web::UiServer server(ui);
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }
    auto menu = ScreenRegistry::instantiate(SimulateExamsViewController::kIdentifier);
    auto nav = std::make_shared<ui::NavigationController>(menu);
    std::weak_ptr<ui::ViewController> weakMenu = menu;
    menu->navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("查找", ui::BarButtonItem::Style::Bordered, [weakMenu](ui::BarButtonItem&) {
            if (auto m = weakMenu.lock()) ScreenRegistry::push(*m, ScreenRegistry::instantiate("findTest"));
        }));
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    std::thread([stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        os::RunLoop::main().post([] { os::RunLoop::main().stop(); });
    }).detach();
    os::RunLoop::main().run();
    server.stop();
    api.stop();
    return 0;
}
