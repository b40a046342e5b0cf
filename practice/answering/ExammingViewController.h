#pragma once
// The answering screen "examming": one question at a time as a page, in a scroll view paging by
// its own width (320 points on the phone) that holds only three web views (the current question's and its neighbours'),
// recycled as the user moves on by buttons (a timed slide) or by swipes. It runs in an ExamMode
// (practice, test or reading); it submits a run and shows the result, logs judged answers to the
// server, toggles favourites, opens the notes and the error report, and keeps the signed-in
// user's learning records and resume point.
//
// The opener hands over its inputs in one ExammingSetup through pushExamming. Main thread only.
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/MyFavorite.h"
#include "core/net/MyNote.h"
#include "core/net/SimulationExam.h"
#include "core/session/SessionScreens.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "practice/pages/BaseTestHtmlViewController.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/ExammingScreen.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/answering/TestResultViewController.h"

class ExammingViewController : public ExammingScreen,
                               public ExammingEntry,
                               public ui::ScrollViewDelegate,
                               public MyFavoriteDelegate,
                               public MyNoteDelegate,
                               public SettingDelegate,
                               public TestResultViewDelegate {
public:
    static constexpr const char* kIdentifier = "examming";
    // A drag stops this far short of a whole page from where it began and completes as one move.
    static constexpr double kSwipeShort = 10;
    // A button move: ticks of this many points, this often.
    static constexpr double kSlideStep = 2;
    static constexpr double kSlideInterval = 0.001;
    static constexpr double kStyleToastSeconds = 5.0;

    ExammingViewController();
    ~ExammingViewController() override;

    // ---- ExammingEntry: the opener's inputs, handed over by pushExamming before the push.
    void setUp(const ExammingSetup& setup) override;
    // What was handed over (isAllow also turns on when the run is left).
    ExamMode originalMode() const { return originalMode_; }
    ExamMode redoMode() const { return redoMode_; }
    StudyFunction functionState() const { return functionState_; }
    const std::optional<std::string>& chapterName() const { return chapterName_; }
    const std::optional<std::string>& chapterID() const { return chapterID_; }
    const os::Value& testsJSON() const { return testsJSON_; }
    bool isChapterTest() const { return isChapterTest_; }
    bool isAllow() const { return isAllow_; }
    bool unSaveRecord() const { return unSaveRecord_; }
    bool isFindIn() const { return isFindIn_; }

    // ---- ExammingScreen.
    std::shared_ptr<TestPager> testPager() const override { return pager_; }
    ExamMode currentMode() const override { return currentMode_; }
    bool isShowExplain() const override { return isShowExplain_; }
    bool isFirstHud() const override { return isFirstHud_; }
    std::shared_ptr<ui::WebView> myWebView1() const override { return webViews_[0]; }
    std::shared_ptr<ui::WebView> myWebView2() const override { return webViews_[1]; }
    std::shared_ptr<ui::WebView> myWebView3() const override { return webViews_[2]; }
    void analysisClick() override;
    void openMyNote() override;
    void errorFeedback() override;
    void favClick() override;
    void againTest() override;
    void markClick(ui::View* sender) override;
    void markExamPapers(bool currentOnly) override;
    void saveToLastLearningRecord() override;

    // ---- State the tests read.
    int loadNumber() const { return loadNumber_; }  // pages still loading
    int scrollSlide() const { return scrollSlide_; }
    bool isIntoNote() const { return isIntoNote_; }
    bool isMoreViewHidden() const { return isMoreViewHidden_; }
    double lastOffsetY() const { return lastOffsetY_; }
    const std::shared_ptr<ui::HUD>& styleHud() const { return styleHud_; }
    const std::shared_ptr<TestResultViewController>& testResultVC() const { return testResultVC_; }
    const std::shared_ptr<SimulationExam>& examBll() const { return examBll_; }
    const os::Value& myNoteJson() const { return myNoteJson_; }
    const std::array<BaseTestHtmlViewController::Ptr, 3>& basetestVC() const { return basetestVC_; }
    // Views (the storyboard's outlets).
    const std::shared_ptr<ui::ScrollView>& myScrollView() const { return myScrollView_; }
    const std::shared_ptr<ui::Button>& previousButton() const { return previousButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::Button>& btnExplain() const { return btnExplain_; }
    const std::shared_ptr<ui::Button>& btnCard() const { return btnCard_; }
    const std::shared_ptr<ui::View>& optionsView() const { return optionsView_; }

    // ---- Buttons, gestures and the answer card.
    void previousClick();
    void nextClick();
    void backClick();
    void cardClick();
    void settingClick();
    void hideView();
    void hideStyleHud();
    void skipTestWithIndex(int index);

    // SettingDelegate.
    void refreshView() override;
    void enableScreenLight(bool on) override;
    // ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView& sv) override;
    void scrollViewWillBeginDragging(ui::ScrollView& sv) override;
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& sv) override;
    // TestResultViewDelegate.
    void resultBrowseClick(TestResultViewController& overlay) override;
    void resultViewExitClick(TestResultViewController& overlay) override;
    // MyNoteDelegate.
    void didGetMyNote(bool ok, const os::Value& json) override;
    void didGetAllNoteByAID(bool ok, const os::Value& json) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    class FavouriteRequest;
    // ---- Modes and pages.
    void changeExamMode(ExamMode mode, bool reset);
    void loadMainView(ExamMode mode);
    void initialize(int index);
    void resetScrollView(int index);
    // A page's load has ended (slot: its web view, 0 to 2).
    void loadFinish(int slot);
    void firstPageShown();
    // ---- Paging.
    void animationFinish();
    void scrollLoad();
    // ---- Bar, options panel, style toast.
    void setNavigationBarHidden();
    void hiddenMoreView();
    void showStyle_Explain(int index);
    void styleHudPrompt(const std::string& title, const std::string& details);
    // ---- Submission and result.
    std::string getCaption() const;
    int getFunctionModule() const;
    // ---- Favourites, notes, records.
    std::shared_ptr<MyFavorite> getFavoriteBLL();
    os::Value createDicLearningRecord();
    // What the learning record and the resume point are made of (notes the current question).
    learning::RecordInput recordInput();
    bool replyIsEmpty() const;  // YES when there are answers to keep
    void saveToLearningRecord();
    void delectLastLearningRecord();

    int indexOfCurrentTest() const;
    int count() const;
    void initScrollView();
    void placeWebViews(int index);
    void loadAround(int index);
    void setWebViewContent(int index, const std::shared_ptr<ui::WebView>& webView, double move);
    void loadContentView(int index, const std::shared_ptr<ui::WebView>& webView);
    void setTouches(bool on);
    void slide(bool forward);
    // A step of the slide: scrollSlide follows it; the whole page ends the move.
    void slideTick(double slid);
    void rightSlide(int n);
    void leftSlide(int n);
    std::shared_ptr<ui::WebView> viewAtX(double x) const;
    std::shared_ptr<ui::WebView> viewShowing(const Questions::Ptr& q) const;
    void jsOnVisiblePage(int code);
    void pageScrolled(ui::ScrollView& page);
    void notesReplyIn();
    void favouriteAnswered(const Questions::Ptr& q, std::uint64_t toggle, bool added, bool ok, const os::Value& reply);
    std::optional<std::string> userName() const;
    // The room the floating buttons take at the bottom of the pages.
    double bottomRoom();
    // The width of a page: the scroll view's, which is the screen's.
    double pageWidth() const;

    // The opener's inputs.
    std::shared_ptr<TestPager> pager_;
    ExamMode originalMode_ = ExamMode::Practice;
    ExamMode redoMode_ = ExamMode::Practice;  // the mode redo starts from reading mode
    StudyFunction functionState_ = StudyFunction::None;
    std::optional<std::string> chapterName_;
    std::optional<std::string> chapterID_;
    os::Value testsJSON_;         // the reply the questions came from; None: none
    bool isChapterTest_ = false;  // picks the result list; set for chapter practice, not for a chapter test
    bool isAllow_ = false;        // leaving and a forced submission save a learning record
    bool unSaveRecord_ = false;   // never write the resume point
    bool isFindIn_ = false;

    ExamMode currentMode_ = ExamMode::Practice;
    bool isShowExplain_ = false;
    bool isFirstHud_ = false;
    std::shared_ptr<ui::HUD> firstLoadHud_;  // over the window until the first page is shown
    int loadNumber_ = 0;   // pages still loading
    int noteReplies_ = 0;  // of the two notes requests, the replies in (apart from the pages' count)
    int currentX_ = 0, scrollX_ = 0, scrollSlide_ = 0;
    bool isDidScroll_ = false;
    bool isIntoNote_ = false;
    bool isMoreViewHidden_ = true;
    bool isFirstEnter_ = true;
    double statusBarHeight_ = 20;
    double topInset_Y_ = 0;
    double lastOffsetY_ = 0;
    std::vector<std::string> style_ExplainArr_;
    std::shared_ptr<ui::HUD> styleHud_;
    std::chrono::system_clock::time_point startTime_;
    std::string chapterCurrentID_;
    std::shared_ptr<TestResultViewController> testResultVC_;
    std::shared_ptr<SimulationExam> examBll_;
    std::shared_ptr<MyFavorite> favoriteBLL_;
    std::shared_ptr<MyNote> myNoteBll_;
    os::Value myNoteJson_, allNoteJson_;
    std::array<BaseTestHtmlViewController::Ptr, 3> basetestVC_;

    std::shared_ptr<ui::ScrollView> myScrollView_;
    std::shared_ptr<ui::Button> previousButton_, nextButton_, btnExplain_, btnMark_, btnCard_, btnSetting_;
    std::shared_ptr<ui::View> optionsView_, bg_moreView_;

    std::shared_ptr<ui::WebView> webViews_[3];
    std::uint64_t loads_[3] = {0, 0, 0};
    std::shared_ptr<ui::View> styleLayer_;
    std::map<const Questions*, std::uint64_t> favToggles_;
    std::vector<std::shared_ptr<FavouriteRequest>> favRequests_;
    // The bar as the screen below left it, put back when this screen leaves.
    struct BarLook {
        ui::BarStyle style;
        bool translucent;
        ui::Color background;
    };
    std::optional<BarLook> barBefore_;
};
