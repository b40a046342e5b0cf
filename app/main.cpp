// The entry point: reads the options, registers the screens of every subsystem, starts the
// browser renderer and runs the application loop with AppDelegate. `qbank --help` lists the
// options.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/screens/AllScreens.h"
#include "bank/PackageInstaller.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "home/OfflineImport.h"
#include "platform/os/Application.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Device.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"
#include "platform/web/UiServer.h"

namespace {

// What the command line chose; applied only once every option was accepted.
struct Settings {
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> resources;
    os::Device::Idiom idiom = os::Device::Idiom::Phone;
    std::optional<std::string> apiUrl, updateUrl, verifyUrl, siteUrl;
    web::UiServerOptions ui;
};

os::CommandLine options(Settings& s) {
    using os::CommandLine;
    CommandLine cl("qbank");
    cl.option("--home", "<dir>", "the app home (default $QBANK_HOME, else ~/.local/share/qbank)", CommandLine::text(s.home))
        .option("--resources", "<dir>", "the resource folder (default $QBANK_RESOURCES, else next to the program)",
                CommandLine::text(s.resources))
        .option("--idiom", "phone|pad|unspecified", "the device idiom (default phone)",
                [&s](std::string_view v) {
                    auto idiom = os::Device::idiomNamed(v);
                    if (idiom) s.idiom = *idiom;
                    return idiom.has_value();
                })
        .option("--ui-port", "<n>", "the browser page's port (default 0: any free port)", CommandLine::number(s.ui.port, 65535))
        .option("--api-url", "<url>", "the API server's base URL", CommandLine::text(s.apiUrl))
        .option("--update-url", "<url>", "the update centre's base URL", CommandLine::text(s.updateUrl))
        .option("--verify-url", "<url>", "the verification server's base URL", CommandLine::text(s.verifyUrl))
        .option("--site-url", "<url>", "the maker's web site (pages, videos)", CommandLine::text(s.siteUrl));
    return cl;
}

ui::UserInterfaceIdiom idiom(os::Device::Idiom i) {
    switch (i) {
        case os::Device::Idiom::Pad: return ui::UserInterfaceIdiom::Pad;
        case os::Device::Idiom::Unspecified: return ui::UserInterfaceIdiom::Unspecified;
        default: return ui::UserInterfaceIdiom::Phone;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    auto cl = options(settings);
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);

    os::RunLoop::main();  // this thread is the main thread
    os::Application::keepFreedMemory();
    os::Paths::setHome(settings.home.value_or(os::Paths::home()));
    // Two apps on one home would write the same settings, banks and records: the second goes
    // before it touches anything there.
    switch (os::Paths::claimHome()) {
        case os::Paths::Claim::Claimed: break;
        case os::Paths::Claim::Taken:
            os::log::error("the app home " + os::Paths::home().string() +
                           " is in use by another qbank that is running; close that one first, or give this one "
                           "another home with --home");
            return 1;
        case os::Paths::Claim::Failed:
            os::log::warning("the app home " + os::Paths::home().string() +
                             " cannot be claimed for this run: another qbank started on it would not be refused");
            break;
    }
    if (os::Paths::isHomeWritable())
        os::log::setFileEnabled(true);
    else
        os::log::error("the app home " + os::Paths::home().string() +
                       " cannot be written: settings, downloads and question banks will not be kept");
    // What a killed run left half done, before any screen can start an import or an update.
    OfflineImport::recoverInterrupted(os::Paths::caches().string(), os::Paths::documents().string());
    PackageInstaller::removeLeftovers(os::Paths::caches().string());
    if (settings.resources) os::Bundle::setResourcePath(*settings.resources);
    os::Device::setUserInterfaceIdiom(settings.idiom);
    if (settings.apiUrl) ServerApi::setApiBaseUrl(*settings.apiUrl);
    if (settings.updateUrl) ServerApi::setUpdateBaseUrl(*settings.updateUrl);
    if (settings.verifyUrl) ServerApi::setVerifyBaseUrl(*settings.verifyUrl);
    if (settings.siteUrl) ServerApi::setSiteBaseUrl(*settings.siteUrl);

    auto& app = ui::Application::sharedApplication();
    app.setUserInterfaceIdiom(idiom(os::Device::userInterfaceIdiom()));
    // Every screen lays out for the device's own screen.
    if (app.userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad) ui::Screen::setBounds({{0, 0}, ui::Screen::kPadSize});
    registerAllScreens();
    // The browser page draws the window; without it the app runs headless.
    web::UiServer renderer(settings.ui);
    std::string error;
    if (!renderer.start(&error)) {
        // A port another program holds stays its own: this app would draw nowhere.
        if (renderer.portTaken()) {
            os::log::error("no page can be served: " + error + "; choose a free port with --ui-port (0: any)");
            return 1;
        }
        os::log::warning("no browser page (" + error + "); running headless");
    }
    // The temporary files of ended writers can go while the app runs (live writers' files stay).
    std::thread([home = os::Paths::home()] { os::removeTempsOfEndedWriters(home); }).detach();
    // What the first screen measures is kept for the next start, which then loads no text engine.
    ui::TextMeasure::keepStartMeasurements(os::Paths::caches() / "start-measures");

    app.setDelegate(std::make_shared<AppDelegate>());
    app.launch();
    os::RunLoop::main().run();
    app.terminate();
    return 0;
}
