#pragma once
// The answering screen "examming": one question at a time as a page, in a scroll view paging by
// its own width (320 points on the phone) that holds only three web views (the current question's and its neighbours'),
// recycled as the user moves on by buttons (a timed slide) or by swipes. It runs in an ExamMode
// (practice, test or reading); it submits a run and shows the result, logs judged answers to the
// server, toggles favourites, opens the notes and the error report, and keeps the signed-in
// user's learning records and resume point.
//
// The opener hands over its inputs in one ExammingSetup through pushExamming. Main thread only.
// The screen conducts; its parts live in files of their own: ExammingPager.cpp (the pages and
// paging), ExammingBar.cpp (the bar, the options panel and the style notice),
// ExammingAnswers.cpp (favourites, notes and the learning records) and ExammingHandIn.cpp (the
// submission, its answer log and the result).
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

    // ---- ExammingScreen.
    std::shared_ptr<TestPager> testPager() const override { return setup_.testPager; }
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

    // The answer card turns the run to a question.
    void skipTestWithIndex(int index);
    // Takes the style notice away (it lies on the window).
    void hideStyleHud();

    // ---- State the tests read.
    // What was handed over (isAllow also turns on when the run is left).
    const ExammingSetup& setupForTesting() const { return setup_; }
    int loadNumberForTesting() const { return loadNumber_; }  // pages still loading
    int scrollSlideForTesting() const { return scrollSlide_; }
    bool isIntoNoteForTesting() const { return isIntoNote_; }
    bool isMoreViewHiddenForTesting() const { return isMoreViewHidden_; }
    double lastOffsetYForTesting() const { return lastOffsetY_; }
    const std::shared_ptr<ui::HUD>& styleHudForTesting() const { return styleHud_; }
    const std::shared_ptr<TestResultViewController>& testResultVCForTesting() const { return testResultVC_; }
    const std::shared_ptr<SimulationExam>& examBllForTesting() const { return examBll_; }
    const std::array<BaseTestHtmlViewController::Ptr, 3>& basetestVCForTesting() const { return basetestVC_; }
    const std::shared_ptr<ui::ScrollView>& myScrollViewForTesting() const { return myScrollView_; }
    const std::shared_ptr<ui::Button>& previousButtonForTesting() const { return previousButton_; }
    const std::shared_ptr<ui::Button>& nextButtonForTesting() const { return nextButton_; }
    const std::shared_ptr<ui::Button>& btnExplainForTesting() const { return btnExplain_; }
    const std::shared_ptr<ui::Button>& btnCardForTesting() const { return btnCard_; }
    const std::shared_ptr<ui::View>& optionsViewForTesting() const { return optionsView_; }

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

    // ---- The screen (ExammingViewController.cpp): modes, buttons, the screens it opens.
    void changeExamMode(ExamMode mode, bool reset);
    void loadMainView(ExamMode mode);
    void backClick();
    void cardClick();
    void settingClick();
    int indexOfCurrentTest() const;
    int count() const;
    std::optional<std::string> userName() const;

    // ---- Pages and paging (ExammingPager.cpp).
    void initScrollView();
    void initialize(int index);
    void resetScrollView(int index);
    void placeWebViews(int index);
    void loadAround(int index);
    void setWebViewContent(int index, const std::shared_ptr<ui::WebView>& webView, double move);
    void loadContentView(int index, const std::shared_ptr<ui::WebView>& webView);
    // A page's load has ended (slot: its web view, 0 to 2).
    void loadFinish(int slot);
    void firstPageShown();
    void setTouches(bool on);
    void previousClick();
    void nextClick();
    void slide(bool forward);
    // A step of the slide: scrollSlide follows it; the whole page ends the move.
    void slideTick(double slid);
    void rightSlide(int n);
    void leftSlide(int n);
    void scrollLoad();
    void animationFinish();
    std::shared_ptr<ui::WebView> viewAtX(double x) const;
    std::shared_ptr<ui::WebView> viewShowing(const Questions::Ptr& q) const;
    void jsOnVisiblePage(int code);
    // The width of a page: the scroll view's, which is the screen's.
    double pageWidth() const;

    // ---- Bar, options panel, style notice (ExammingBar.cpp).
    void setNavigationBarHidden();
    void pageScrolled(ui::ScrollView& page);
    void hiddenMoreView();
    void hideView();
    void showStyle_Explain(int index);
    void styleHudPrompt(const std::string& title, const std::string& details);
    // The room the floating buttons take at the bottom of the pages.
    double bottomRoom();
    // Notes the bar as the screen below left it, once; putBarBack gives it back.
    void keepBarBefore(ui::NavigationBar& bar);
    void putBarBack(ui::NavigationBar& bar);

    // ---- Favourites, notes, learning records (ExammingAnswers.cpp); the hand-in's parts
    // (ExammingHandIn.cpp) are the public markClick, markExamPapers and the result's delegate.
    std::shared_ptr<MyFavorite> getFavoriteBLL();
    void favouriteAnswered(const Questions::Ptr& q, std::uint64_t toggle, bool added, bool ok, const os::Value& reply);
    void notesReplyIn();
    // What the learning record and the resume point are made of (notes the current question).
    learning::RecordInput recordInput();
    bool replyIsEmpty() const;  // YES when there are answers to keep
    void saveToLearningRecord();
    void delectLastLearningRecord();

    // The opener's inputs (isAllow: leaving and a forced submission save a learning record).
    ExammingSetup setup_;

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
