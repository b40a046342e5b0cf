#pragma once
// What every browser-test host does around its own screens: the command line (--ui-port, --home,
// --resources and the host's own options), the stop signals, the reference server over the
// sample data in-process, the sample bank as the chosen subject's, a signed-in student, the
// browser page, and the loop until SIGINT or SIGTERM.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/os/CommandLine.h"
#include "platform/web/UiServer.h"
#include "tools/refserver/RefServer.h"

class AppDelegate;
namespace ui {
class ViewController;
}

namespace testhost {

class PageHost {
public:
    explicit PageHost(std::string program);
    ~PageHost();

    // The host's own options go here before start().
    os::CommandLine& commandLine() { return commandLine_; }
    // Parses the command line, blocks the stop signals, makes this the main thread and sets the
    // home and resource folder. Returns the exit status when the program should not go on.
    std::optional<int> start(int argc, char** argv);

    // The reference server, with the app's API and update URLs on it; false (logged) if it
    // would not start.
    bool startServer();
    refserver::RefServer& server() { return *server_; }
    // The sample bank as the bank of the chosen subject ("quenlowcore").
    void installSampleBank();
    // An AppDelegate as the app has it, on wifi, nobody signed in: screens ask it whether the
    // network is there, as they do in the app.
    std::shared_ptr<AppDelegate> makeDelegate();
    // An AppDelegate as the app has it, on wifi, with student1 signed in and the subject's info
    // in its session; null (logged) when the sign-in fails.
    std::shared_ptr<AppDelegate> signIn();

    // Starts the browser page; false (logged) if it would not.
    bool startPage();
    web::UiServer& page() { return *page_; }
    // Shows root in a window (the app's window, after signIn) and runs the loop until a stop
    // signal; then stops the page and the server. Returns the exit status.
    int run(std::shared_ptr<ui::ViewController> root);

private:
    os::CommandLine commandLine_;
    std::optional<std::filesystem::path> home_, resources_;
    web::UiServerOptions ui_;
    std::unique_ptr<refserver::RefServer> server_;
    std::unique_ptr<web::UiServer> page_;
    std::shared_ptr<AppDelegate> app_;
};

}  // namespace testhost
