#pragma once
// What the core and the practice screens call on screens of higher subsystems, which they may
// not include: the side menu's logout, the login screen's stolen flag, the home screen's resume
// operations and its automatic-login switch, the settings screen with its delegate, and the
// error report on a question. Those screens implement these interfaces; callers reach them
// through the application delegate and the screen registry.
#include <memory>
#include <string>
#include <vector>

#include "core/session/StudyCodes.h"
#include "core/store/Questions.h"
#include "platform/os/Value.h"

// Implemented by the side menu (EvenMoreViewController).
class EvenMoreMenu {
public:
    static constexpr const char* kIdentifier = "evenmore";
    virtual ~EvenMoreMenu() = default;
    // Ends the login: the session's user goes, the HTTP session is cleared, the menu logs out,
    // and the next home screen does not log in automatically.
    virtual void userLogout() = 0;
    // Shows the logged-out header (every logout does, whichever screen ends it).
    virtual void showLoggedOutHeader() {}
};

// Implemented by the error report on one question (ErrorFeedbackViewController, identifier
// "errorFeedback"): the question the answering screen shows, set before it pushes the report.
class ErrorReportScreen {
public:
    virtual ~ErrorReportScreen() = default;
    virtual void setCurrentTest(const Questions::Ptr& question) = 0;
};

// Implemented by the web-page screen (ExamWebSiteViewController, identifier "examWebSite"): the
// address it loads, set before it is shown.
class WebSiteScreen {
public:
    virtual ~WebSiteScreen() = default;
    virtual void setSUrl(const std::string& url) = 0;
};

// Implemented by the login screen (LoginViewController).
class LoginScreen {
public:
    static constexpr const char* kIdentifier = "login";
    virtual ~LoginScreen() = default;
    // A stolen login screen is the window's root and rebuilds the main screen when it closes.
    virtual void setIsStolen(bool stolen) = 0;
};

// The practice rebuilt from the user's resume point: the questions with the saved replies put
// back and judged, the one to open on, the record's "ReplyRecord" ("ExamingMode", "ChapterName",
// "SaveTime", "CurrentID", "TestsRecord") and the test reply the questions came from.
struct PracticeResumeDict {
    std::vector<Questions::Ptr> TestsList;
    // The question of TestsList whose AllTestID is the record's "CurrentID"; when none is (that
    // question has left the bank), a new empty record that is not in TestsList: an opener then
    // starts on the first question.
    Questions::Ptr CurrentTest;
    os::Value ReplyRecordDict;
    os::Value JsonObject;
};

// Implemented by the home screen (MainInterfaceViewController1, kIdentifier), found
// through AppDelegate::mainInterfaceVC(). The exam menu calls the three resume operations each
// time it appears and opens the answering screen itself; the login screen sets isUnLogon on the
// home screen it builds when it closes as the window's root.
class HomeScreen {
public:
    static constexpr const char* kIdentifier = "sidebar";
    virtual ~HomeScreen() = default;
    // Reads the logged-in user's resume point (nothing when nobody is logged in, the file is
    // missing or of the wrong shape); the two operations below work on what was read last.
    virtual void getLastLearningRecordByUser() = 0;
    // YES when the point belongs to the chosen subject and to the study function module and at
    // least one of its questions is still in the bank.
    virtual bool isHaveRecord(StudyFunction module) = 0;
    // The practice rebuilt; call only after isHaveRecord answered YES.
    virtual PracticeResumeDict processingData() = 0;
    // YES: this home screen does not log in automatically from the saved credentials.
    virtual void setIsUnLogon(bool on) = 0;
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
