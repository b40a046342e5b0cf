// The renderer's demo program: the demo screens in a window drawn in the browser.
//   qbank-demo [--ui-port <n>] [--home <dir>] [--resources <dir>]
#include <optional>

#include "app/demo/DemoScreens.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/StopSignals.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> home, resources;
    web::UiServerOptions ui;
    os::CommandLine cl("qbank-demo");
    // The port goes into ui.port, capped at 65535; the default of 0 leaves the choice of any free
    // port to the server.
    cl.option("--ui-port", "<n>", "the browser page's port (default 0: any free port)", os::CommandLine::number(ui.port, 65535))
        .option("--home", "<dir>", "the app home", os::CommandLine::text(home))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources));
    // Help or a rejected option gives an outcome other than Run, and the program exits with that
    // outcome's status before any global state is set.
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);

    os::blockStopSignals();
    // Makes this thread the main run loop's thread, which the window and the loop run at the end
    // rely on.
    os::RunLoop::main();
    // Without --home the current home is set again, so it stays as it was.
    os::Paths::setHome(home.value_or(os::Paths::home()));
    if (resources) os::Bundle::setResourcePath(*resources);

    web::UiServer server(ui);
    std::string error;
    // Unlike the app, the demo has nowhere else to draw, so a server that cannot start ends it
    // with status 1.
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }

    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::blackColor());
    window->setRootViewController(demo::makeDemo());
    window->makeKeyAndVisible();

    // Blocks until a stop signal arrives; the server is stopped only after the loop returns.
    os::runMainLoopUntilStopSignal();
    server.stop();
    return 0;
}
