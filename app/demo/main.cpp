// The renderer's demo program: the demo screens in a window drawn in the browser.
//   qbank-demo [--ui-port <n>] [--home <dir>]
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/demo/DemoScreens.h"
#include "platform/os/Bundle.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"

int main(int argc, char** argv) {
    // Ctrl-C and termination stop the loop (the signal is taken by a thread of its own).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    os::RunLoop::main();
    os::Paths::configure(argc, argv);
    os::Bundle::configure(argc, argv);

    web::UiServer server(web::UiServerOptions::fromArguments(argc, argv));
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "qbank-demo: %s\n", error.c_str());
        return 1;
    }

    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::blackColor());
    window->setRootViewController(demo::makeDemo());
    window->makeKeyAndVisible();

    std::thread([stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        os::RunLoop::main().post([] { os::RunLoop::main().stop(); });
    }).detach();
    os::RunLoop::main().run();
    server.stop();
    return 0;
}
