/*
 * Carries out, as separate calls a host makes in order, the setup every browser-test host shares.
 * start reads the command line into the fields the constructor registered and prepares the main
 * thread. startServer brings up the in-process reference server and points the app's API and
 * update URLs at it. installSampleBank and makeDelegate or signIn put the data and the delegate in
 * place, and startPage opens the browser page. run shows the root screen and blocks until a stop
 * signal; it hands the window to the delegate and stops the page and server only if earlier calls
 * left them set.
 */
#include "tests/support/PageHost.h"

#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/SessionHooks.h"
#include "core/store/BaseDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"
#include "platform/os/StopSignals.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "qbank_config.h"

namespace fs = std::filesystem;
using os::Value;

namespace testhost {

PageHost::PageHost(std::string program) : commandLine_(std::move(program)) {
    // The parsers write straight into ui_.port, home_ and resources_, so the values are there once
    // start has parsed; the port is capped at 65535.
    commandLine_
        .option("--ui-port", "<n>", "the browser page's port (default 0: any free port)",
                os::CommandLine::number(ui_.port, 65535))
        .option("--home", "<dir>", "the app home", os::CommandLine::text(home_))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources_));
}

PageHost::~PageHost() = default;

std::optional<int> PageHost::start(int argc, char** argv) {
    // Any outcome but Run returns that outcome's exit status here, before signals, the main thread
    // or the folders are touched.
    if (auto outcome = commandLine_.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);
    os::blockStopSignals();
    os::RunLoop::main();
    os::Paths::setHome(home_.value_or(os::Paths::home()));
    if (resources_) os::Bundle::setResourcePath(*resources_);
    return std::nullopt;
}

bool PageHost::startServer() {
    server_ = std::make_unique<refserver::RefServer>(refserver::Options{QBANK_SAMPLEDATA_DIR});
    std::string error;
    if (!server_->start(&error)) {
        os::log::error(error);
        return false;
    }
    // The URLs are read only after a successful start; signIn builds its request URLs on them
    // through ServerApi::apiUrl, so startServer has to come first.
    ServerApi::setApiBaseUrl(server_->apiBaseUrl());
    ServerApi::setUpdateBaseUrl(server_->updateBaseUrl());
    return true;
}

void PageHost::installSampleBank() {
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                       "saveAppName");
    // value() throws if BaseDAO gives no path; overwrite_existing lets a repeated run replace a
    // copy left by an earlier one.
    fs::path bank = BaseDAO().getDBPath("").value();
    fs::create_directories(bank.parent_path());
    fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bank, fs::copy_options::overwrite_existing);
}

std::shared_ptr<AppDelegate> PageHost::makeDelegate() {
    // The session hooks go in before the delegate is made; app_ keeps the delegate so run can give
    // it the window.
    installSessionHooks();
    app_ = std::make_shared<AppDelegate>();
    ui::Application::sharedApplication().setDelegate(app_);
    app_->setIsReachable(os::Reachability::ReachableViaWiFi);
    return app_;
}

std::shared_ptr<AppDelegate> PageHost::signIn() {
    makeDelegate();
    auto login = std::make_shared<AbstractService>()->doPostSynchronousRequest(
        ServerApi::apiUrl("1.0/json/User/login"), Value::object({{"UserName", "student1"}, {"Pwd", "Pass1234"}}).toJson());
    // A Body that is not an object counts as a failed sign-in; app_ is still set by makeDelegate,
    // so run will attach the window anyway.
    if (!login["Body"].isObject()) {
        os::log::error("student1 could not sign in");
        return nullptr;
    }
    app_->userSession().set("userInfo", login["Body"]);
    auto appInfo = std::make_shared<AbstractService>()->doGetSynchronousRequest(
        ServerApi::apiUrl("1.0/json/user/SoftInfo/%@", {"quenlowcore"}));
    app_->userSession().set("appInfo", appInfo["Body"]);
    return app_;
}

bool PageHost::startPage() {
    page_ = std::make_unique<web::UiServer>(ui_);
    std::string error;
    if (!page_->start(&error)) {
        os::log::error(error);
        return false;
    }
    return true;
}

int PageHost::run(std::shared_ptr<ui::ViewController> root) {
    auto window = std::make_shared<ui::Window>();
    // With neither makeDelegate nor signIn called, the window is shown without a delegate owning
    // it.
    if (app_) app_->setWindow(window);
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    os::runMainLoopUntilStopSignal();
    if (page_) page_->stop();
    if (server_) server_->stop();
    return 0;
}

}  // namespace testhost
