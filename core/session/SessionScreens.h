#pragma once
// What the core calls on screens of higher subsystems, which it may not include: the side menu's
// logout and the login screen's stolen flag. Those screens implement these interfaces; the core
// reaches them through the application delegate and the screen registry.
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
