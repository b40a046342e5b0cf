#include "core/session/AppDelegate.h"

#include <utility>

#include "core/session/ScreenKit.h"
#include "core/session/User.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/QBUncaughtExceptionHandler.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionHooks.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Keychain.h"
#include "platform/os/PropertyList.h"
#include "platform/os/Timer.h"
#include "platform/os/UserDefaults.h"

namespace {

// The one slot of the re-login timer, shared by the whole process.
std::shared_ptr<os::Timer>& autoLoginTimer() {
    static std::shared_ptr<os::Timer> slot;
    return slot;
}

}  // namespace

void UserSession::set(const std::string& key, os::Value v) {
    values_.set(key, std::move(v));
    if (changed_) changed_(key);
}

void UserSession::erase(const std::string& key) {
    if (!values_.contains(key)) return;
    values_.erase(key);
    if (changed_) changed_(key);
}

void UserSession::clear() {
    os::Value old = std::exchange(values_, os::Value::object());
    if (changed_)
        for (const auto& [key, value] : old.members()) changed_(key);
}

AppDelegate::AppDelegate() {
    userSession_.changed_ = [this](const std::string& key) { sessionChanged(key); };
    // A new session has no subject of its own.
    SubjectHolder::setSessionSubject({});
}

AppDelegate::~AppDelegate() {
    if (reachToken_) os::NotificationCenter::defaultCenter().removeObserver(reachToken_);
}

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& app, const os::Value&) {
    // The platform's window (the app's main makes it, a test's environment has it).
    if (!window_) window_ = ui::Window::keyWindow();
    if (!window_) {
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
    }

    // 1. HTTP client settings: no network-activity indicator. The libraries below the session
    // (transport, page views, bank updates) report to it through hooks.
    app.setNetworkActivityIndicatorVisible(false);
    installSessionHooks();
    // 2. Usage reporting.
    QBAppStatistics::startUsageTracking();
    // 3. Crash capture (and the report a crashed previous run left).
    InstallUncaughtExceptionHandler();
    // 4. Bar styles.
    app.setStatusBarStyle(ui::StatusBarStyle::LightContent, false);
    // 5. The reachability watch.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    hostReach_ = os::Reachability::reachabilityForInternetConnection();
    if (reachToken_) os::NotificationCenter::defaultCenter().removeObserver(reachToken_);
    reachToken_ = os::NotificationCenter::defaultCenter().addObserverForName(
        os::Reachability::kChangedNotification, nullptr,
        [weak](const os::Notification& note) {
            if (auto self = weak.lock()) self->reachabilityChanged(note);
        },
        this);
    hostReach_->startNotifier();
    // Without waiting for NetworkManager's answer: its arrival notifies a different status.
    QBUncaughtExceptionHandler::setNetworkStatus(hostReach_->lastStatus());
    // 6. Reachable now? As the notifier read it a moment ago (the interfaces are read once).
    if (hostReach_->lastStatus() != os::Reachability::NotReachable) {
        isReachable_ = 1;
    } else {
        isReachable_ = 0;
        networkAlert(os::Bundle::localizedString("alertNetwork"));
    }
    // 7. The session.
    isFirstOpenMain_ = true;
    userSession_.clear();
    downSession_ = DownSession{};
    // 8. Until the introduction is completed, every start seeds the settings and clears the login.
    if (!os::UserDefaults::standardUserDefaults().boolForKey("isFirstOpen")) seedDefaultSettings();
    // 9 to 11. The saved subject decides the first screen; the registry picks the idiom's storyboard.
    if (!QBHelper::getQBAppName().isNone())
        QBHelper::showMainVC();
    else
        showFirstScreen();
    return true;
}

void AppDelegate::seedDefaultSettings() {
    auto& defaults = os::UserDefaults::standardUserDefaults();
    if (auto path = QBHelper::configPath())
        if (auto list = os::PropertyList::read(*path); list && list->isObject()) {
            // Saved by the write these changes schedule, which runs after the first screen is sent.
            for (const auto& [key, value] : list->members()) defaults.setObject(value, key);
        }
    os::Keychain::resetSoon(kKeychainService);
}

void AppDelegate::showFirstScreen() {
    if (window_ && !window_->rootViewController()) window_->setRootViewController(ScreenRegistry::instantiateInitial());
}

void AppDelegate::applicationWillTerminate(ui::Application&) {
    if (reachToken_) os::NotificationCenter::defaultCenter().removeObserver(reachToken_);
    reachToken_ = {};
}

void AppDelegate::reachabilityChanged(const os::Notification&) {
    status_ = hostReach_ ? hostReach_->currentReachabilityStatus() : os::Reachability::currentStatus();
    QBUncaughtExceptionHandler::setNetworkStatus(status_);
    if (status_ == os::Reachability::NotReachable) {
        isReachable_ = 0;
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        os::dispatch::asyncAfter(1.0, [weak] {
            if (auto self = weak.lock()) self->networkAlert(os::Bundle::localizedString("alertNetwork"));
        });
    } else {
        isReachable_ = 1;
    }
}

void AppDelegate::networkAlert(const std::string& message) {
    if (isAlertOpen_) return;
    isAlertOpen_ = true;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    kit::alert("断网提示", message,
               kit::AlertButton("取消",
                                [weak] {
                                    if (auto self = weak.lock()) self->isAlertOpen_ = false;
                                }),
               {kit::AlertButton("重试", [weak] {
                   auto self = weak.lock();
                   if (!self) return;
                   self->isAlertOpen_ = false;
                   if (self->status_ != os::Reachability::NotReachable)
                       kit::alert("提示", "网络连接成功！", {"OK"});
                   else
                       self->networkAlert(os::Bundle::localizedString("alertNetwork"));
               })});
}

void AppDelegate::fireAutoLoginTimer() {
    stopAutoLoginTimer();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    autoLoginTimer() = os::Timer::scheduled(kAutoLoginInterval, true, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->timing();
    });
}

void AppDelegate::stopAutoLoginTimer() {
    auto& slot = autoLoginTimer();
    if (!slot) return;
    slot->invalidate();
    slot.reset();
}

bool AppDelegate::hasAutoLoginTimer() { return autoLoginTimer() && autoLoginTimer()->isValid(); }

void AppDelegate::timing() {
    const os::Value& user = userSession_["userInfo"];
    // Nothing to sign in with (a logout ended the session): nothing is sent.
    if (user["UserName"].stringValue().empty() || user["Pwd"].stringValue().empty()) return;
    os::Value body = os::Value::object({{"AppEName", ""},
                                        {"Group", 0},
                                        {"ID", 0},
                                        {"LoginCheckCode", QBHelper::macaddress().value_or("")},
                                        {"LoginCount", 0}});
    body.set("Pwd", user["Pwd"]);
    body.set("UserName", user["UserName"]);
    auto client = std::make_shared<User>();
    client->login(body.toJson());
}

ui::NavigationItem* AppDelegate::mainNavigationItem() const {
    auto owner = mainNavigationOwner_.lock();
    return owner ? &owner->navigationItem() : nullptr;
}

void AppDelegate::setMainNavigationItem(ui::ViewController& owner) { mainNavigationOwner_ = owner.weakSelf<ui::ViewController>(); }

void AppDelegate::sessionChanged(const std::string& key) {
    if (key == "saveAppName") SubjectHolder::setSessionSubject(userSession_["saveAppName"]);
    // A crash report names the user and the subject of the run that crashed.
    if (key == "saveAppName" || key == "userInfo") QBUncaughtExceptionHandler::updateReportFields();
}
