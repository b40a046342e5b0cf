#pragma once
// What the core calls on screens of higher subsystems, which it may not include: the side menu's
// logout and the login screen's stolen flag. Those screens implement these interfaces; the core
// reaches them through the application delegate and the screen registry.
#include <memory>
#include <string>

// Implemented by the side menu (EvenMoreViewController).
class EvenMoreMenu {
public:
    virtual ~EvenMoreMenu() = default;
    // Ends the login: the session's user goes, the HTTP session is cleared, the menu logs out.
    virtual void userLogout() = 0;
};

// Implemented by the web-page screen (ExamWebSiteViewController, identifier "examWebSite"): the
// address it loads, set before it is shown.
class WebSiteScreen {
public:
    virtual ~WebSiteScreen() = default;
    virtual void setSUrl(const std::string& url) = 0;
};

// Implemented by the login screen (LoginViewController, identifier "login").
class LoginScreen {
public:
    virtual ~LoginScreen() = default;
    // A stolen login screen is the window's root and rebuilds the main screen when it closes.
    virtual void setIsStolen(bool stolen) = 0;
};

// The answering screen implements this to hear of changed settings; both are optional.
class SettingDelegate {
public:
    virtual ~SettingDelegate() = default;
    // Rebuild the question pages, so a new font size or night mode shows at once.
    virtual void refreshView() {}
    // The screen-always-on switch as it stands.
    virtual void enableScreenLight(bool on) {}
};

// Implemented by the settings screen (SettingViewController, identifier "softSetting"). The
// answering screen sets both before it pushes the screen; the delegate is held weakly.
class SettingScreen {
public:
    virtual ~SettingScreen() = default;
    // YES: the in-practice form (no update row; its own restore, traffic and slider rows).
    virtual void setIsTest(bool on) = 0;
    virtual void setDelegate(const std::shared_ptr<SettingDelegate>& delegate) = 0;
};
