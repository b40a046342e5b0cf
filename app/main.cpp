// The entry point: reads the options, registers the screens of every subsystem, starts the
// browser renderer and runs the application loop with AppDelegate.
//
//   qbank [--home <dir>] [--resources <dir>] [--idiom phone|pad|unspecified] [--ui-port <n>]
//         [--api-url <url>] [--update-url <url>] [--verify-url <url>]
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "account/AccountScreens.h"
#include "core/bank/BankScreens.h"
#include "core/choice/ChoiceScreens.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "home/HomeScreens.h"
#include "platform/os/Bundle.h"
#include "platform/os/Device.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/web/UiServer.h"
#include "practice/PracticeScreens.h"

namespace {

void usage() {
    std::printf(
        "usage: qbank [--home <dir>] [--resources <dir>] [--idiom phone|pad|unspecified] [--ui-port <n>]\n"
        "             [--api-url <url>] [--update-url <url>] [--verify-url <url>]\n");
}

ui::UserInterfaceIdiom idiom(os::Device::Idiom i) {
    switch (i) {
        case os::Device::Idiom::Pad: return ui::UserInterfaceIdiom::Pad;
        case os::Device::Idiom::Unspecified: return ui::UserInterfaceIdiom::Unspecified;
        default: return ui::UserInterfaceIdiom::Phone;
    }
}

// Each subsystem registers its screens (ScreenRegistry::registerScreen) in a function of its
// own, called here; the screens of the storyboard registry appear as their subsystems land.
void registerScreens() {
    registerBankScreens();
    registerChoiceScreens();
    registerPracticeScreens();
    registerHomeScreens();
    registerAccountScreens();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        }
    os::RunLoop::main();  // this thread is the main thread
    os::Paths::configure(argc, argv);
    os::Bundle::configure(argc, argv);
    os::Device::configure(argc, argv);
    ServerApi::configure(argc, argv);

    auto& app = ui::Application::sharedApplication();
    app.setUserInterfaceIdiom(idiom(os::Device::userInterfaceIdiom()));
    registerScreens();
    // The browser page draws the window; without it the app runs headless.
    web::UiServer renderer(web::UiServerOptions::fromArguments(argc, argv));
    std::string error;
    if (!renderer.start(&error)) std::fprintf(stderr, "qbank: no browser page (%s); running headless\n", error.c_str());

    app.setDelegate(std::make_shared<AppDelegate>());
    app.launch();
    os::RunLoop::main().run();
    app.terminate();
    return 0;
}
