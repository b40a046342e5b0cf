#pragma once
// The application delegate: the start-up sequence, the session every subsystem reads through
// QBHelper::getAppdelegate(), the reachability watch with the network alert, the ten-hour
// automatic re-login timer. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/session/StudyCodes.h"
#include "platform/os/NotificationCenter.h"
#include "platform/os/Reachability.h"
#include "platform/os/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

// The user session, key by key ("userInfo", "appInfo", "saveAppName", ...). Main thread only.
// The delegate hears of every change of a key, so what other libraries and threads read of the
// session (the chosen subject, the crash report's user) follows it.
class UserSession {
public:
    const os::Value& operator[](const std::string& key) const { return values_[key]; }
    bool contains(const std::string& key) const { return values_.contains(key); }
    void set(const std::string& key, os::Value v);
    void erase(const std::string& key);
    // Every entry, as one object.
    const os::Value& values() const { return values_; }

private:
    friend class AppDelegate;
    void clear();
    std::function<void(const std::string& key)> changed_;
    os::Value values_ = os::Value::object();
};

// The question-bank download state, key by key: the flags and replies under their keys in
// values, the three callbacks of the download under way and the side menu's table by name.
struct DownSession {
    // "isFirstOpenMain", "isEvenMore", "isHavefileName", "Main", "isUpdateDB" (booleans),
    // "jsonObject" (the last update-centre reply), "oldJsonObject" (the previous one).
    os::Value values = os::Value::object();
    std::function<void()> cacelBlock;
    std::function<void(bool)> completeBlock;
    std::function<void()> stopBlock;
    std::shared_ptr<ui::TableView> tableView;

    const os::Value& operator[](const std::string& key) const { return values[key]; }
    void set(const std::string& key, os::Value v) { values.set(key, std::move(v)); }
    bool boolForKey(const std::string& key) const { return values[key].boolValue(); }
};

class AppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr double kAutoLoginInterval = 36000;
    static constexpr const char* kKeychainService = "UserNamePwdService";

    AppDelegate();
    ~AppDelegate() override;

    // Life cycle.
    bool didFinishLaunchingWithOptions(ui::Application& app, const os::Value& options) override;
    void applicationWillResignActive(ui::Application& app) override {}
    void applicationDidEnterBackground(ui::Application& app) override {}
    void applicationWillEnterForeground(ui::Application& app) override {}
    void applicationDidBecomeActive(ui::Application& app) override {}
    void applicationWillTerminate(ui::Application& app) override;

    // Network.
    void networkAlert(const std::string& message);
    void reachabilityChanged(const os::Notification& note);

    // The automatic re-login (one timer for the whole process).
    void fireAutoLoginTimer();
    void stopAutoLoginTimer();
    void timing();
    static bool hasAutoLoginTimer();

    // Properties.
    // The application window; the key window until launch has taken one.
    std::shared_ptr<ui::Window> window() const { return window_ ? window_ : ui::Window::keyWindow(); }
    void setWindow(std::shared_ptr<ui::Window> w) { window_ = std::move(w); }
    ui::ViewController::Ptr viewController() const { return viewController_; }
    void setViewController(ui::ViewController::Ptr vc) { viewController_ = std::move(vc); }
    // "saveAppName" here is the subject chosen for this run only; every thread reads it through
    // the subject holder (core/subject), which follows this entry.
    UserSession& userSession() { return userSession_; }
    DownSession& downSession() { return downSession_; }
    std::shared_ptr<os::Reachability> hostReach() const { return hostReach_; }
    int status() const { return status_; }
    int isReachable() const { return isReachable_; }
    void setIsReachable(int r) { isReachable_ = r; }
    bool isFirstOpenMain() const { return isFirstOpenMain_; }
    void setIsFirstOpenMain(bool on) { isFirstOpenMain_ = on; }
    StudyFunction currentModule() const { return currentModule_; }
    void setCurrentModule(StudyFunction m) { currentModule_ = m; }
    bool isfirstLogin() const { return isfirstLogin_; }
    void setIsfirstLogin(bool on) { isfirstLogin_ = on; }
    bool isAlertOpen() const { return isAlertOpen_; }
    void setIsAlertOpen(bool on) { isAlertOpen_ = on; }
    // The home screen's navigation item. Kept through its screen, so it is gone with the screen.
    ui::NavigationItem* mainNavigationItem() const;
    void setMainNavigationItem(ui::ViewController& owner);
    std::shared_ptr<ui::SidePanelController> sidePanelVC() const { return sidePanelVC_; }
    void setSidePanelVC(std::shared_ptr<ui::SidePanelController> vc) { sidePanelVC_ = std::move(vc); }
    ui::ViewController::Ptr evenMoreVC() const { return evenMoreVC_; }
    void setEvenMoreVC(ui::ViewController::Ptr vc) { evenMoreVC_ = std::move(vc); }
    ui::ViewController::Ptr mainInterfaceVC() const { return mainInterfaceVC_; }
    void setMainInterfaceVC(ui::ViewController::Ptr vc) { mainInterfaceVC_ = std::move(vc); }
    int SqlErrorNumber() const { return sqlErrorNumber_; }
    void setSqlErrorNumber(int n) { sqlErrorNumber_ = n; }

private:
    void seedDefaultSettings();
    void showFirstScreen();
    void sessionChanged(const std::string& key);

    std::shared_ptr<ui::Window> window_;
    ui::ViewController::Ptr viewController_;
    UserSession userSession_;
    DownSession downSession_;
    std::shared_ptr<os::Reachability> hostReach_;
    os::NotificationCenter::Token reachToken_;
    int status_ = 0;
    int isReachable_ = 0;
    bool isFirstOpenMain_ = false;
    StudyFunction currentModule_ = StudyFunction::None;
    bool isfirstLogin_ = false;
    bool isAlertOpen_ = false;
    std::weak_ptr<ui::ViewController> mainNavigationOwner_;
    std::shared_ptr<ui::SidePanelController> sidePanelVC_;
    ui::ViewController::Ptr evenMoreVC_;
    ui::ViewController::Ptr mainInterfaceVC_;
    int sqlErrorNumber_ = 0;
};
