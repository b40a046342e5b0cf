/*
 * A single application object holds device idiom, status-bar and idle-timer flags, the URL log and
 * the delegate. Every URL handed to `openURL` is logged before the handler or the scheme check
 * decides. The life-cycle calls forward to the delegate in fixed pairs and do nothing without one.
 * `reset` restores the fresh-start values.
 */
#include "platform/ui/Application.h"

#include "platform/ui/Window.h"

namespace ui {

Application& Application::sharedApplication() {
    static Application app;
    return app;
}

bool Application::canOpenURL(const std::string& url) const {
    // With a handler set, every URL counts as openable.
    if (openURLHandler_) return true;
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
}

bool Application::openURL(const std::string& url) {
    // Logged even when the open fails.
    opened_.push_back(url);
    if (openURLHandler_) return openURLHandler_(url);
    return canOpenURL(url);
}

bool Application::launch(const os::Value& options) {
    if (!delegate_) return false;
    bool ok = delegate_->didFinishLaunchingWithOptions(*this, options);
    // Becomes active even when launching returned false; the delegate's result is returned.
    delegate_->applicationDidBecomeActive(*this);
    return ok;
}

void Application::enterBackground() {
    if (!delegate_) return;
    delegate_->applicationWillResignActive(*this);
    delegate_->applicationDidEnterBackground(*this);
}

void Application::enterForeground() {
    if (!delegate_) return;
    delegate_->applicationWillEnterForeground(*this);
    delegate_->applicationDidBecomeActive(*this);
}

void Application::terminate() {
    if (delegate_) delegate_->applicationWillTerminate(*this);
}

std::shared_ptr<Window> Application::keyWindow() const { return Window::keyWindow(); }

void Application::reset() {
    idiom_ = UserInterfaceIdiom::Phone;
    statusBarStyle_ = StatusBarStyle::Default;
    statusBarHidden_ = idleTimerDisabled_ = activity_ = false;
    openURLHandler_ = nullptr;
    opened_.clear();
    delegate_ = nullptr;
    applicationIconBadgeNumber = 0;
}

}  // namespace ui
