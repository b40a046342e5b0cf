#pragma once
// The answering screen "examming": one question at a time as a page, in a scroll view paging by
// 320 points that holds only three web views (the current question's and its neighbours'),
// recycled as the user moves on by buttons (a timed slide) or by swipes. It runs in an ExamMode
// (practice, test or reading); it submits a run and shows the result, logs judged answers to the
// server, toggles favourites, opens the notes and the error report, and keeps the signed-in
// user's learning records and resume point.
//
// The opener makes the screen from the storyboard, hands over a TestPager with setTestPager, sets
// the entry fields below and pushes it. Main thread only.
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
    static constexpr double kPageWidth = BaseTestHtmlViewController::kPageWidth;
    // A drag stops this far from where it began and completes as one move.
    static constexpr double kSwipeLimit = 310;
    // A button move: ticks of this many points, this often.
    static constexpr double kSlideStep = 2;
    static constexpr double kSlideInterval = 0.001;
    static constexpr double kStyleToastSeconds = 5.0;

    ExammingViewController();
    ~ExammingViewController() override;

    // ---- Entry, set by the opener before the push.
    void setTestPager(std::shared_ptr<TestPager> pager) { pager_ = std::move(pager); }
    ExamMode originalMode = ExamMode::Practice;
    ExamMode redoMode = ExamMode::Practice;  // the mode redo starts from reading mode
    StudyFunction functionState = StudyFunction::None;
    std::optional<std::string> chapterName;
    std::optional<std::string> chapterID;
    os::Value testsJSON;         // the reply the questions came from; None: none
    bool isChapterTest = false;  // picks the result list; set for chapter practice, not for a chapter test
    bool isAllow = false;        // leaving and a forced submission save a learning record
    bool unSaveRecord = false;   // never write the resume point
    bool isFindIn = false;
    // ---- ExammingEntry: the same fields, handed over by pushExamming.
    void setUp(const ExammingSetup& setup) override;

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

    // ---- Modes and pages.
    void changeExamMode(ExamMode mode, bool reset);
    void loadMainView(ExamMode mode);
    void initialize(int index);
    void resetScrollView(int index);
    void loadFinish();
    void skipTestWithIndex(int index);
    // SettingDelegate.
    void refreshView() override;
    void enableScreenLight(bool on) override;

    // ---- Paging.
    void previousClick();
    void nextClick();
    void animationFinish();
    void scrollLoad();
    void scrollViewDidScroll(ui::ScrollView& sv) override;
    void scrollViewWillBeginDragging(ui::ScrollView& sv) override;
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& sv) override;

    // ---- Buttons.
    void backClick();
    void cardClick();
    void settingClick();

    // ---- Bar, options panel, style toast.
    void setNavigationBarHidden();
    void hiddenMoreView();
    void hideView();
    void showStyle_Explain(int index);
    void styleHudPrompt(const std::string& title, const std::string& details);
    void hideStyleHud();

    // ---- Submission and result.
    std::string getCaption() const;
    int getFunctionModule() const;
    void resultBrowseClick(TestResultViewController& overlay) override;
    void resultViewExitClick(TestResultViewController& overlay) override;

    // ---- Favourites, notes, records.
    std::shared_ptr<MyFavorite> getFavoriteBLL();
    void didGetMyNote(bool ok, const os::Value& json) override;
    void didGetAllNoteByAID(bool ok, const os::Value& json) override;
    os::Value createDicLearningRecord();
    bool replyIsEmpty() const;  // YES when there are answers to keep
    void saveToLearningRecord();
    void delectLastLearningRecord();

    // ---- State others read (tests too).
    int loadNumber = 0;   // pages still loading
    int noteReplies = 0;  // of the two notes requests, the replies in (apart from the pages' count)
    int currentX = 0, scrollX = 0, scrollSlide = 0;
    bool isDidScroll = false;
    bool isIntoNote = false;
    bool isMoreViewHidden = true;
    bool isFirstEnter = true;
    double statusBarHeight = 20;
    double topInset_Y = 0;
    double lastOffsetY = 0;
    std::vector<std::string> style_ExplainArr;
    std::shared_ptr<ui::HUD> styleHud;
    std::chrono::system_clock::time_point startTime;
    std::string chapterCurrentID;
    std::shared_ptr<TestResultViewController> testResultVC;
    std::shared_ptr<SimulationExam> examBll;
    std::shared_ptr<MyFavorite> favoriteBLL;
    std::shared_ptr<MyNote> myNoteBll;
    os::Value myNoteJson, allNoteJson;
    BaseTestHtmlViewController::Ptr basetestVC[3];

    // Views (the storyboard's outlets).
    std::shared_ptr<ui::ScrollView> myScrollView;
    std::shared_ptr<ui::Button> previousButton, nextButton, btnExplain, btnMark, btnCard, btnSetting;
    std::shared_ptr<ui::View> optionsView, bg_moreView;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    class FavouriteRequest;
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

    std::shared_ptr<TestPager> pager_;
    ExamMode currentMode_ = ExamMode::Practice;
    bool isShowExplain_ = false;
    bool isFirstHud_ = false;
    std::shared_ptr<ui::WebView> webViews_[3];
    std::uint64_t loads_[3] = {0, 0, 0};
    std::shared_ptr<ui::View> styleLayer_;
    std::map<const Questions*, std::uint64_t> favToggles_;
    std::vector<std::shared_ptr<FavouriteRequest>> favRequests_;
    int noteReplies_ = 0;
    // The bar as the screen below left it, put back when this screen leaves.
    struct BarLook {
        ui::BarStyle style;
        bool translucent;
        ui::Color background;
    };
    std::optional<BarLook> barBefore_;
    // The room the floating buttons take at the bottom of the pages.
    double bottomRoom();
};
