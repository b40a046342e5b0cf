// A browser test's way into the dictionary while the home screen that opens it lives on another
// branch: the dictionary home in a navigation controller as the window's root, drawn in the page.
//   qbank-e2e-dictionary [--ui-port <n>] [--home <dir>] [--resources <dir>]
#include <optional>

#include "core/session/AppDelegate.h"
#include "dictionary/DictionaryScreens.h"
#include "dictionary/EnglishDictionaryViewController.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> home, resources;
    web::UiServerOptions ui;
    os::CommandLine cl("qbank-e2e-dictionary");
    cl.option("--ui-port", "<n>", "the browser page's port (default 0: any free port)", os::CommandLine::number(ui.port, 65535))
        .option("--home", "<dir>", "the app home", os::CommandLine::text(home))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources));
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);

    os::RunLoop::main();
    os::Paths::setHome(home.value_or(os::Paths::home()));
    if (resources) os::Bundle::setResourcePath(*resources);
    registerDictionaryScreens();
    web::UiServer server(ui);
    std::string error;
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }
    // The session holder the screens reach the window and toasts through; not launched.
    ui::Application::sharedApplication().setDelegate(std::make_shared<AppDelegate>());
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(std::make_shared<ui::NavigationController>(std::make_shared<EnglishDictionaryViewController>()));
    window->makeKeyAndVisible();
    // Runs until the test ends it with a signal.
    os::RunLoop::main().run();
    return 0;
}
