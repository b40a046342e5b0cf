// A browser test's way into the dictionary while the home screen that opens it lives on another
// branch: the dictionary home in a navigation controller as the window's root, drawn in the page.
//   qbank-e2e-dictionary [--ui-port <n>] [--home <dir>] [--resources <dir>]
#include <cstdio>

#include "core/session/AppDelegate.h"
#include "dictionary/DictionaryScreens.h"
#include "dictionary/EnglishDictionaryViewController.h"
#include "platform/os/Bundle.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"

int main(int argc, char** argv) {
    os::RunLoop::main();
    os::Paths::configure(argc, argv);
    os::Bundle::configure(argc, argv);
    registerDictionaryScreens();
    web::UiServer server(web::UiServerOptions::fromArguments(argc, argv));
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "qbank-e2e-dictionary: %s\n", error.c_str());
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
