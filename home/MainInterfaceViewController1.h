#pragma once
// The home screen "sidebar", the root of the main screen's centre: a scrolling grid of study
// functions, each dispatched by its tag (Verify) after two gates: the chosen subject's question
// bank must be on the device (otherwise its download is offered) and, for most functions, a user
// must be signed in (otherwise a prompt offers the sign-in screen).
//
// Besides the grid it sets the navigation title, shows the announcements once per launch,
// prompts a first-time user to fill in the personal data, signs in automatically from the saved
// credentials through a sign-in screen that is never shown, starts random practice, offers to
// resume the last practice, and takes in an offline question-bank archive each time it appears.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/LoginViewController.h"
#include "core/net/RandomTest.h"
#include "core/net/System.h"
#include "core/session/SessionScreens.h"
#include "home/ResumePoint.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class InformViewController;

class MainInterfaceViewController1 : public ui::ViewController,
                                     public HomeScreen,
                                     public RandomTestDelegate,
                                     public SystemDelegate,
                                     public LoginDelegate {
public:
    static constexpr const char* kIdentifier = HomeScreen::kIdentifier;

    // The grid: each button's outlet name, tag (0 for the exam-information button, which sends
    // ExamInfoClick), caption and pictures.
    struct GridButton {
        const char* outlet;
        int tag;
        const char* caption;
        const char* normal;
        const char* highlighted;
    };
    static const std::vector<GridButton>& gridButtons();

    // What a tag opens: its study function (None: none), usage event, whether it needs the bank and a
    // sign-in, and the screen with the title set before the push.
    struct Function {
        StudyFunction module = StudyFunction::None;
        const char* event = "";
        bool needsBank = true;
        bool needsLogin = true;
        const char* screen = "";
        const char* title = "";
    };
    static std::optional<Function> functionOf(int tag);

    // State.
    // Nothing in the app changes the mode random practice opens the answering screen in; a test
    // sets it to see that it is handed on.
    void setTestModeForTesting(ExamMode mode) { testMode_ = mode; }
    bool isUnLogon() const { return isUnLogon_; }
    void setIsUnLogon(bool on) override { isUnLogon_ = on; }
    const std::shared_ptr<LoginViewController>& autologinVC() const { return autologinVC_; }
    const std::shared_ptr<InformViewController>& informVC() const { return informVC_; }
    const std::shared_ptr<RandomTest>& randomBll() const { return randomBll_; }
    const std::shared_ptr<System>& systemBll() const { return systemBll_; }
    const std::shared_ptr<ui::ScrollView>& theScroller() const { return theScroller_; }
    std::shared_ptr<ui::Button> button(int tag) const;
    const std::shared_ptr<ui::NavigationController>& currentModalViewController() const { return currentModal_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Actions.
    void Verify(ui::Button& sender);
    void loginClick(ui::Button& sender);
    void registClick(ui::Button& sender);
    void ExamInfoClick();
    void exitApp();

    // Whether the automatic sign-in runs now (the conditions the view's loading checks).
    bool shouldLogInAutomatically() const;

    // Resume (read, check, rebuild) and the offer.
    void getLastLearningRecordByUser() override;
    bool isHaveRecord(StudyFunction module) override;
    PracticeResumeDict processingData() override;
    const std::optional<os::Value>& lastLearningRecordDic() const { return lastLearningRecordDic_; }

    // Callbacks.
    void didGetRandomTest(bool ok, const os::Value& json) override;
    void didServiceAnnouncement(bool ok, const os::Value& json) override;
    void didLoginSuccess() override {}

private:
    // Gates and prompts.
    bool requireLogin(bool unused = false);
    void downLibrary(bool present);
    void firstLogin();
    // The home screen's logout.
    void Canceled();
    void getAnnouncement();
    void pushExamYaTi();
    // The resume offer and the answering screen it opens.
    void pushToExamingVC(const PracticeResumeDict& d, bool isAllowSave);
    void alertViewBlock(const std::string& identifier, bool isAllowSave);

    void makeViews();
    void push(const std::string& identifier, const std::string& title = "");
    void configModalviewController(const ui::ViewController::Ptr& vc);
    void closeCurrentModalViewController();
    void logInAutomatically();

    ExamMode testMode_ = ExamMode::Practice;
    bool isUnLogon_ = false;
    std::shared_ptr<ui::ScrollView> theScroller_;
    std::map<int, std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<ui::Button> btn_examInfo_;
    std::shared_ptr<LoginViewController> autologinVC_;
    std::shared_ptr<InformViewController> informVC_;
    std::shared_ptr<RandomTest> randomBll_;
    std::shared_ptr<System> systemBll_;
    std::shared_ptr<ui::HUD> hudView_;
    std::optional<os::Value> lastLearningRecordDic_;
    std::shared_ptr<ui::NavigationController> currentModal_;
};
