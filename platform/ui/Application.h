#pragma once
// The application object: device idiom, status bar, idle timer, opening URLs in other apps and
// the life-cycle callbacks of its delegate.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/ViewController.h"

namespace ui {

class Application;
class Window;

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };
enum class StatusBarStyle { Default, BlackTranslucent, BlackOpaque, LightContent };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application& app, const os::Value& options) { return true; }
    virtual void applicationWillResignActive(Application& app) {}
    virtual void applicationDidEnterBackground(Application& app) {}
    virtual void applicationWillEnterForeground(Application& app) {}
    virtual void applicationDidBecomeActive(Application& app) {}
    virtual void applicationWillTerminate(Application& app) {}
};

class Application {
public:
    static Application& sharedApplication();

    UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UserInterfaceIdiom i) { idiom_ = i; }

    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle s, bool animated = false) { statusBarStyle_ = s; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false) { statusBarHidden_ = hidden; }
    // The screen stays lit while set.
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
    bool isNetworkActivityIndicatorVisible() const { return activity_; }
    void setNetworkActivityIndicatorVisible(bool on) { activity_ = on; }
    int applicationIconBadgeNumber = 0;

    // Hands a URL to another application: the handler decides (the renderer opens a tab); without
    // one, http(s) and mailto URLs count as opened. Every URL is recorded for tests.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    void setOpenURLHandler(std::function<bool(const std::string&)> fn) { openURLHandler_ = std::move(fn); }
    const std::vector<std::string>& openedURLs() const { return opened_; }

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
    // The life cycle, as the app's main and the tests drive it.
    bool launch(const os::Value& options = {});
    void enterBackground();
    void enterForeground();
    void terminate();

    std::shared_ptr<Window> keyWindow() const;

    // Back to the state of a fresh start (tests).
    void reset();

private:
    Application() = default;
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false, idleTimerDisabled_ = false, activity_ = false;
    std::function<bool(const std::string&)> openURLHandler_;
    std::vector<std::string> opened_;
    std::shared_ptr<ApplicationDelegate> delegate_;
};

}  // namespace ui
