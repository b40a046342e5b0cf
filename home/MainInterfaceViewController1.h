#pragma once
// The home screen "sidebar", the root of the main screen's centre: a scrolling grid of study
// functions, each opening what its row of the grid's table says (Verify) after two gates: for most
// functions the chosen subject's question bank must be on the device (otherwise its download is
// offered) and a user must be signed in (otherwise a prompt offers the sign-in screen).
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

    // The grid's entries, each known by the tag its button carries.
    enum class GridEntry {
        ExamInfo = 0,
        ChapterPractice = 1,
        MockExam = 2,
        ExamGuide = 3,
        RandomPractice = 4,
        QuickPractice = 5,
        Favourites = 6,
        WrongRedo = 7,
        LearningRecord = 8,
        TestsRank = 9,
        FindTest = 10,
        Statistics = 11,
        Notes = 13,
        FreeVideo = 15,
        VideoTutorial = 16,
        Dictionary = 17,
        LectureTeach = 18,
        ExamYaTi = 19,
    };

    // State.
    // Nothing in the app changes the mode random practice opens the answering screen in; a test
    // sets it to see that it is handed on.
    void setTestModeForTesting(ExamMode mode) { testMode_ = mode; }
    void setIsUnLogon(bool on) override { isUnLogon_ = on; }
    const std::shared_ptr<LoginViewController>& autologinVCForTesting() const { return autologinVC_; }
    const std::shared_ptr<InformViewController>& informVCForTesting() const { return informVC_; }
    const std::shared_ptr<ui::ScrollView>& theScrollerForTesting() const { return theScroller_; }
    // The grid's button of an entry.
    std::shared_ptr<ui::Button> button(GridEntry entry) const;
    const std::shared_ptr<ui::NavigationController>& currentModalViewControllerForTesting() const { return currentModal_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Whether the automatic sign-in runs now (the conditions the view's loading checks).
    bool shouldLogInAutomatically() const;

    // Resume (read, check, rebuild) and the offer.
    void getLastLearningRecordByUser() override;
    bool isHaveRecord(StudyFunction module) override;
    PracticeResumeDict processingData() override;
    const std::optional<os::Value>& lastLearningRecordDicForTesting() const { return lastLearningRecordDic_; }

    // Callbacks.
    void didGetRandomTest(bool ok, const os::Value& json) override;
    void didServiceAnnouncement(bool ok, const os::Value& json) override;
    void didLoginSuccess() override {}

private:
    // What an entry opens once its gates are passed: its screen, random practice (20 questions of
    // the subject from the server), or the chapter list of the pre-exam questions.
    enum class Opens { Screen, RandomPractice, PreExamList };
    // The grid, in its order: each entry's outlet name, caption and pictures, and what it opens: its
    // study function (None: none), usage event (with its label, logged once the sign-in gate is
    // passed, when it has one), whether it needs the bank and a sign-in, and the screen with the
    // title set before the push.
    struct GridButton {
        GridEntry entry;
        const char* outlet;
        const char* caption;
        const char* normal;
        const char* highlighted;
        StudyFunction module = StudyFunction::None;
        const char* event = "";
        const char* eventLabel = "";
        bool needsBank = true;
        bool needsLogin = true;
        const char* screen = "";
        const char* title = "";
        Opens opens = Opens::Screen;
    };
    static const std::vector<GridButton>& gridButtons();
    // The row of a button's tag; nullptr for a tag no entry carries.
    static const GridButton* gridRow(int tag);

    // Actions.
    void Verify(ui::Button& sender);
    void loginClick(ui::Button& sender);
    void registClick(ui::Button& sender);
    void exitApp();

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
    std::map<GridEntry, std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<LoginViewController> autologinVC_;
    std::shared_ptr<InformViewController> informVC_;
    std::shared_ptr<RandomTest> randomBll_;
    std::shared_ptr<System> systemBll_;
    std::optional<os::Value> lastLearningRecordDic_;
    std::shared_ptr<ui::NavigationController> currentModal_;
};
