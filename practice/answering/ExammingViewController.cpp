/*
 * The answering screen's own part: it keeps the opener's ExammingSetup, builds its views in code,
 * switches exam modes, runs the bar and bottom buttons, and opens the card, settings and error
 * report screens. setUp must run before the view loads, since viewDidLoad takes the starting mode
 * from the setup and then calls loadMainView and initScrollView. Mode changes go through
 * changeExamMode, which can clear every answer and always returns the pages to the first question.
 * viewWillAppear notes the navigation bar's look before restyling it, and viewWillDisappear gives
 * that look back.
 */
#include "practice/answering/ExammingViewController.h"

#include <algorithm>

#include "core/session/QBAppStatistics.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SidePanelController.h"
#include "practice/answering/ExammingParts.h"
#include "practice/answering/PracticeNeighbours.h"
#include "practice/answering/QuestionCardViewController.h"
#include "practice/answering/TestPager.h"

using os::Value;

ExammingViewController::ExammingViewController() = default;

// The setup is copied whole; viewDidLoad reads originalMode from it, so this call has to come
// first.
void ExammingViewController::setUp(const ExammingSetup& setup) { setup_ = setup; }

// myScrollView_ exists only once loadView has run, so a screen that was never shown skips the
// stop.
ExammingViewController::~ExammingViewController() {
    if (myScrollView_) myScrollView_->stopSliding();
}

int ExammingViewController::count() const {
    // With no pager the run counts as empty.
    return setup_.testPager ? static_cast<int>(setup_.testPager->testArray.size()) : 0;
}

// Finds currentTest by comparing list elements; with no pager, or when the current question is not
// in the list, the answer is 0, the same as the first question. Example: list [a, b, c] with
// current c gives 2.
int ExammingViewController::indexOfCurrentTest() const {
    if (!setup_.testPager) return 0;
    auto& list = setup_.testPager->testArray;
    auto it = std::find(list.begin(), list.end(), setup_.testPager->currentTest);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

// Gives nullopt when there is no app delegate, when userInfo is not an object, or when UserName is
// empty, so callers can treat every one of these cases as no signed-in user.
std::optional<std::string> ExammingViewController::userName() const {
    auto app = examming::appDelegate();
    if (!app) return std::nullopt;
    const Value& info = app->userSession()["userInfo"];
    if (!info.isObject()) return std::nullopt;
    std::string name = info["UserName"].stringValue();
    if (name.empty()) return std::nullopt;
    return name;
}

// ---- Views

void ExammingViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::bounds());
    root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setIdentifier("examming");
    double w = root->bounds().width(), h = root->bounds().height();
    // Each button's target holds only this weak pointer: a tap after the screen is gone does
    // nothing, and the buttons never keep the screen alive.
    auto weak = weakSelf<ExammingViewController>();
    auto button = [&](ui::View& parent, const std::string& title, ui::Rect frame, const char* identifier, auto action) {
        auto b = parent.add<ui::Button>(ui::Button::Type::Custom, frame);
        b->setTitle(title);
        b->setTitleColor(ui::Color::whiteColor());
        b->setBackgroundColor(ui::Color(0, 0, 0, 0.55));
        b->setCornerRadius(6);
        b->setIdentifier(identifier);
        b->addTarget(weak, ui::TouchUpInside, [weak, action](ui::Control& c) {
            if (auto self = weak.lock()) action(*self, c);
        });
        return b;
    };

    myScrollView_ = root->add<ui::ScrollView>(root->bounds());
    myScrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myScrollView_->setIdentifier("myScrollView");

    // The previous and next buttons sit 8 points in from each side and 44 above the bottom; on a
    // 320-point screen the next button starts at x = 248.
    previousButton_ = button(*root, "上一题", {8, h - 44, 64, 36}, "previousButton",
                             [](ExammingViewController& s, ui::Control&) { s.previousClick(); });
    nextButton_ = button(*root, "下一题", {w - 72, h - 44, 64, 36}, "nextButton",
                         [](ExammingViewController& s, ui::Control&) { s.nextClick(); });
    // The arrow keys work the same two buttons.
    previousButton_->keyEquivalent = "ArrowLeft";
    nextButton_->keyEquivalent = "ArrowRight";
    // Centred: on a 320-point screen x = 160 - 20 = 140. It hands itself to markClick as the
    // sender, unlike a page's submit, which passes none.
    btnExplain_ = button(*root, "", {w / 2 - 20, h - 48, 40, 40}, "btnExplain",
                         [](ExammingViewController& s, ui::Control& c) { s.markClick(&c); });
    btnExplain_->setBackgroundColor(ui::Color::clearColor());
    // Made with a zero frame, hidden and with an empty action.
    btnMark_ = button(*root, "标记", {0, 0, 0, 0}, "btnMark", [](ExammingViewController&, ui::Control&) {});
    btnMark_->setHidden(true);
    // A flexible top margin keeps the floating buttons at the bottom when the root changes height.
    for (const auto& b : {previousButton_, nextButton_, btnExplain_, btnMark_}) b->setAutoresizingMask(ui::FlexibleTopMargin);

    // The options panel lies in its background, which closes it when tapped.
    bg_moreView_ = root->add<ui::View>(root->bounds());
    bg_moreView_->setIdentifier("bg_moreView");
    bg_moreView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // The tap acts only while the screen lives and while the recogniser's view is still this
    // background.
    bg_moreView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (self && g.view() == self->bg_moreView_.get()) self->hideView();
    }));
    // Right-aligned under the bars: x = w - 116 with a width of 112 leaves a 4-point margin, so x
    // = 204 on a 320-point screen.
    optionsView_ = bg_moreView_->add<ui::View>(ui::Rect{w - 116, kit::kBarsHeight, 112, 92});
    optionsView_->setIdentifier("optionsView");
    optionsView_->setBackgroundColor(ui::Color(0.15, 0.15, 0.15, 0.92));
    optionsView_->setCornerRadius(6);
    btnCard_ = button(*optionsView_, "答题卡", {6, 6, 100, 36}, "btnCard",
                      [](ExammingViewController& s, ui::Control&) { s.cardClick(); });
    btnSetting_ = button(*optionsView_, "设置", {6, 50, 100, 36}, "btnSetting",
                         [](ExammingViewController& s, ui::Control&) { s.settingClick(); });
    bg_moreView_->setHidden(true);
    setView(root);
}

void ExammingViewController::viewDidLoad() {
    style_ExplainArr_.clear();
    isFirstEnter_ = true;
    previousButton_->setHidden(true);
    nextButton_->setHidden(true);
    // currentMode_ has to be set before loadMainView, because that method picks the submit
    // button's image from currentMode_ rather than from its argument.
    currentMode_ = setup_.originalMode;
    loadMainView(currentMode_);
    initScrollView();
    // This only turns keeping the screen awake on; viewWillDisappear always turns it off again.
    if (os::UserDefaults::standardUserDefaults().boolForKey("isScreenAlwaysLight"))
        ui::Application::sharedApplication().setIdleTimerDisabled(true);
}

// ---- Modes

void ExammingViewController::loadMainView(ExamMode mode) {
    // The submit icon shows only in Test mode; every other mode shows the redo icon.
    btnExplain_->setImage(ui::Image::imageNamed(currentMode_ == ExamMode::Test ? "ic_t_submit" : "ic_t_wrongredo"));
    // The clock restarts at each mode load, including after againTest.
    startTime_ = std::chrono::system_clock::now();
    // Reading shows explanations and Test hides them, and both send code 1 to the visible page.
    // Any other mode hides explanations and sends no code.
    if (mode == ExamMode::Reading || mode == ExamMode::Test) {
        isShowExplain_ = mode == ExamMode::Reading;
        jsOnVisiblePage(1);
    } else {
        isShowExplain_ = false;
    }
}

void ExammingViewController::changeExamMode(ExamMode mode, bool reset) {
    currentMode_ = mode;
    // With reset, each question still in the list loses its state and reply, and null entries are
    // skipped. Without a pager nothing is cleared, but the mode still changes and the pages go
    // back to question 0.
    if (reset && setup_.testPager)
        for (auto& q : setup_.testPager->testArray)
            if (q) {
                q->state = Questions::kNotAnswered;
                q->reply = "";
            }
    loadMainView(mode);
    resetScrollView(0);
}

void ExammingViewController::againTest() {
    // A run opened in Reading is redone in setup_.redoMode; any other run is redone in the mode it
    // opened with. Either way every answer is cleared.
    changeExamMode(setup_.originalMode == ExamMode::Reading ? setup_.redoMode : setup_.originalMode, true);
}

void ExammingViewController::analysisClick() {
    isShowExplain_ = !isShowExplain_;
    // Before the explanation switch reaches the pages, each page gets the web view of its own slot
    // back.
    for (int v = 0; v < 3; ++v)
        if (basetestVC_[v]) basetestVC_[v]->setMyWebView(webViews_[v]);
    for (auto& page : basetestVC_)
        if (page) page->displayExplain(isShowExplain_);
}

void ExammingViewController::skipTestWithIndex(int index) { resetScrollView(index); }

void ExammingViewController::refreshView() { resetScrollView(indexOfCurrentTest()); }

void ExammingViewController::enableScreenLight(bool on) { ui::Application::sharedApplication().setIdleTimerDisabled(on); }

// ---- Buttons

void ExammingViewController::backClick() {
    // A learning record is saved only when isAllow was set. After that isAllow stays on, so any
    // later exit through here saves.
    if (setup_.isAllow) saveToLearningRecord();
    setup_.isAllow = true;
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ExammingViewController::cardClick() {
    // The options panel is hidden first, so it is hidden even when no card screen can be made.
    hiddenMoreView();
    auto card = ScreenRegistry::instantiateAs<QuestionCardViewController>(QuestionCardViewController::kIdentifier);
    if (!card) return;
    card->setExamVC(self<ExammingViewController>());
    presentViewController(card, true);
}

void ExammingViewController::settingClick() {
    hiddenMoreView();
    QBAppStatistics::logEvent("Setting");
    // A screen registered under kSettings that is not a SettingScreen is still pushed, just
    // without the delegate or the test flag.
    auto vc = ScreenRegistry::instantiate(neighbours::kSettings);
    if (auto settings = std::dynamic_pointer_cast<SettingScreen>(vc)) {
        settings->setDelegate(self<SettingDelegate>());
        settings->setIsTest(true);
    }
    if (vc) ScreenRegistry::push(*this, vc);
}

void ExammingViewController::errorFeedback() {
    auto vc = ScreenRegistry::instantiate(neighbours::kErrorReport);
    // The report is given the current question, or null when there is no pager.
    if (auto report = std::dynamic_pointer_cast<ErrorReportScreen>(vc))
        report->setCurrentTest(setup_.testPager ? setup_.testPager->currentTest : nullptr);
    if (vc) ScreenRegistry::push(*this, vc);
}

// ---- Appearing and leaving

void ExammingViewController::viewWillAppear(bool) {
    auto weak = weakSelf<ExammingViewController>();
    // The right bar item runs hiddenMoreView, the same call the options panel's buttons make
    // before they leave.
    auto more = std::make_shared<ui::BarButtonItem>(ui::SidePanelController::defaultImage(), ui::BarButtonItem::Style::Plain,
                                                    [weak](ui::BarButtonItem&) {
                                                        if (auto self = weak.lock()) self->hiddenMoreView();
                                                    });
    navigationItem().setRightBarButtonItem(more);
    // The bar's back item leaves through backClick, which keeps the learning record.
    navigationItem().setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->backClick();
        }));
    // The panel starts closed at each appearance, and isMoreViewHidden_ is kept in step with it.
    bg_moreView_->setHidden(true);
    isMoreViewHidden_ = true;
    // Our layout draws under the status bar, whatever the system.
    statusBarHeight_ = ui::Screen::kStatusBarHeight;
    if (auto* nav = navigationController()) {
        // The bar's look is noted before the style changes below, so putBarBack can give back the
        // look the screen below had.
        keepBarBefore(nav->navigationBar());
        nav->navigationBar().setBarStyle(ui::BarStyle::BlackTranslucent);
    }
    setNavigationBarHidden();
}

void ExammingViewController::viewWillDisappear(bool) {
    hideStyleHud();  // the notice is this screen's: it lies on the window, over whatever comes next
    setNavigationBarHidden();
    // The idle timer is switched back on at every exit, whatever the setting.
    ui::Application::sharedApplication().setIdleTimerDisabled(false);
    auto* nav = navigationController();
    if (!nav) return;
    nav->navigationBar().setBarStyle(ui::BarStyle::Black);
    // The black bar is this screen's own: the screens it goes back to (or pushes) get theirs.
    putBarBack(nav->navigationBar());
}
