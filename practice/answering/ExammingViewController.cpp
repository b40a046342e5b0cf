#include "practice/answering/ExammingViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/Window.h"
#include "practice/answering/PracticeNeighbours.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/answering/QuestionCardViewController.h"
#include "practice/answering/ReplyLog.h"
#include "practice/pages/TestHtmlVCFactory.h"
#include "practice/answering/TestPager.h"

namespace fs = std::filesystem;
using os::Value;

namespace {

constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

std::string timeOf(std::chrono::system_clock::time_point t, const char* format) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char out[64];
    size_t n = std::strftime(out, sizeof out, format, &local);
    return std::string(out, n);
}

std::shared_ptr<AppDelegate> appDelegate() { return QBHelper::getAppdelegate(); }

ui::View* keyWindow() {
    auto app = appDelegate();
    auto window = app ? app->window() : ui::Window::keyWindow();
    return window.get();
}

// A plain one-line page for a question no page controller can show.
constexpr const char* kUnsupportedPage =
    "<html><head><meta charset=\"utf-8\"></head><body><p style=\"padding:80px 16px;font:16px sans-serif\">"
    "暂不支持此题型</p></body></html>";

// The logs' delegate: a failed transfer is only worth a line in the log.
class LogReport : public SimulationExamDelegate {
public:
    void didReplylog(bool, const Value& json) override {
        if (json.isNone()) os::log::warning("an answer log could not be sent; it is dropped");
    }
    static std::shared_ptr<LogReport> shared() {
        static auto report = std::make_shared<LogReport>();
        return report;
    }
};

}  // namespace

// One favourite request: which question it toggled, and whether it was the latest toggle of it.
class ExammingViewController::FavouriteRequest : public MyFavoriteDelegate,
                                                 public std::enable_shared_from_this<FavouriteRequest> {
public:
    std::weak_ptr<ExammingViewController> screen;
    Questions::Ptr question;
    std::uint64_t toggle = 0;
    bool added = false;
    void didAddfavour(bool ok, const Value& json) override { answered(ok, json); }
    void didCancelToFavIDs(bool ok, const Value& json) override { answered(ok, json); }

private:
    void answered(bool ok, const Value& json) {
        auto s = screen.lock();
        if (!s) return;
        auto keep = shared_from_this();
        s->favouriteAnswered(question, toggle, added, ok, json);
        std::erase_if(s->favRequests_, [this](const auto& r) { return r.get() == this; });
    }
};

ExammingViewController::ExammingViewController() = default;

void ExammingViewController::setUp(const ExammingSetup& setup) {
    pager_ = setup.testPager;
    originalMode_ = setup.originalMode;
    redoMode_ = setup.redoMode;
    functionState_ = setup.functionState;
    chapterName_ = setup.chapterName;
    chapterID_ = setup.chapterID;
    testsJSON_ = setup.testsJSON;
    isChapterTest_ = setup.isChapterTest;
    isAllow_ = setup.isAllow;
    unSaveRecord_ = setup.unSaveRecord;
    isFindIn_ = setup.isFindIn;
}

ExammingViewController::~ExammingViewController() {
    if (myScrollView_) myScrollView_->stopSliding();
}

int ExammingViewController::count() const { return pager_ ? static_cast<int>(pager_->testArray.size()) : 0; }

int ExammingViewController::indexOfCurrentTest() const {
    if (!pager_) return 0;
    auto& list = pager_->testArray;
    auto it = std::find(list.begin(), list.end(), pager_->currentTest);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

std::optional<std::string> ExammingViewController::userName() const {
    auto app = appDelegate();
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

    previousButton_ = button(*root, "上一题", {8, h - 44, 64, 36}, "previousButton",
                             [](ExammingViewController& s, ui::Control&) { s.previousClick(); });
    nextButton_ = button(*root, "下一题", {w - 72, h - 44, 64, 36}, "nextButton",
                         [](ExammingViewController& s, ui::Control&) { s.nextClick(); });
    previousButton_->keyEquivalent = "ArrowLeft";
    nextButton_->keyEquivalent = "ArrowRight";
    btnExplain_ = button(*root, "", {w / 2 - 20, h - 48, 40, 40}, "btnExplain",
                         [](ExammingViewController& s, ui::Control& c) { s.markClick(&c); });
    btnExplain_->setBackgroundColor(ui::Color::clearColor());
    btnMark_ = button(*root, "标记", {0, 0, 0, 0}, "btnMark", [](ExammingViewController&, ui::Control&) {});
    btnMark_->setHidden(true);
    for (const auto& b : {previousButton_, nextButton_, btnExplain_, btnMark_}) b->setAutoresizingMask(ui::FlexibleTopMargin);

    // The options panel lies in its background, which closes it when tapped.
    bg_moreView_ = root->add<ui::View>(root->bounds());
    bg_moreView_->setIdentifier("bg_moreView");
    bg_moreView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    bg_moreView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (self && g.view() == self->bg_moreView_.get()) self->hideView();
    }));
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
    currentMode_ = originalMode_;
    loadMainView(currentMode_);
    initScrollView();
    if (os::UserDefaults::standardUserDefaults().boolForKey("isScreenAlwaysLight"))
        ui::Application::sharedApplication().setIdleTimerDisabled(true);
}

void ExammingViewController::initScrollView() {
    isFirstHud_ = true;
    view()->setUserInteractionEnabled(true);
    for (const auto& b : {previousButton_, nextButton_, btnExplain_, btnMark_}) b->setExclusiveTouch(true);
    myScrollView_->setPagingEnabled(true);
    myScrollView_->showsHorizontalScrollIndicator = false;
    myScrollView_->setBounces(false);
    myScrollView_->alwaysBounceVertical = false;
    myScrollView_->decelerationRate = 1.0;
    myScrollView_->setDelegate(self<ui::ScrollViewDelegate>());
    if (count() == 0) {
        // Nothing to answer: say so, and load nothing.
        isFirstHud_ = false;
        QBNetworkHelper::hudPrompt(os::Bundle::localizedString("nodataMessage"));
        return;
    }
    pager_->currentTest = pager_->testArray[static_cast<size_t>(indexOfCurrentTest())];
    initialize(indexOfCurrentTest());
}

// ---- Building and loading pages

double ExammingViewController::pageWidth() const { return myScrollView_->bounds().width(); }

void ExammingViewController::placeWebViews(int i) {
    double h = myScrollView_->bounds().height();
    const double xs[3] = {pageWidth() * i, pageWidth() * (i - 1), pageWidth() * (i + 1)};
    for (int v = 0; v < 3; ++v) webViews_[v]->setFrame({xs[v], 0, pageWidth(), h});
}

void ExammingViewController::initialize(int i) {
    isFirstHud_ = true;
    loadNumber_ = 0;
    for (auto& wv : webViews_)
        if (wv) wv->removeFromSuperview();
    for (int v = 0; v < 3; ++v) {
        webViews_[v] = myScrollView_->add<ui::WebView>();
        webViews_[v]->setTag(v + 1);
        webViews_[v]->setAutoresizingMask(ui::FlexibleHeight);
        webViews_[v]->scrollView().setDelegate(self<ui::ScrollViewDelegate>());
    }
    placeWebViews(i);
    setNavigationBarHidden();
    myScrollView_->setContentOffset({pageWidth() * i, 0});
    loadAround(i);
}

void ExammingViewController::resetScrollView(int i) {
    if (count() == 0 || !webViews_[0]) return;
    i = std::clamp(i, 0, count() - 1);
    pager_->currentTest = pager_->testArray[static_cast<size_t>(i)];
    isFirstHud_ = true;
    loadNumber_ = 0;
    placeWebViews(i);
    myScrollView_->setContentOffset({pageWidth() * i, 0});
    setNavigationBarHidden();
    loadAround(i);
}

void ExammingViewController::loadAround(int i) {
    setWebViewContent(i, webViews_[0], 0);
    if (count() < 2) return;
    if (i > 0) setWebViewContent(i - 1, webViews_[1], 0);
    if (i < count() - 1) setWebViewContent(i + 1, webViews_[2], 0);
}

void ExammingViewController::setWebViewContent(int index, const std::shared_ptr<ui::WebView>& wv, double move) {
    pager_->currentLoadTest = pager_->testArray[static_cast<size_t>(index)];
    if (wv == webViews_[0] && isFirstHud_)
        if (auto* window = keyWindow()) {
            if (firstLoadHud_) firstLoadHud_->hide(true);
            firstLoadHud_ = kit::progress(*window);
        }
    wv->stopLoading();
    // A page already shown is emptied first, so that the stale page never shows.
    if (wv->page().loadId != 0) wv->stringByEvaluatingJavaScriptFromString("document.body.innerHTML='';");
    if (move != 0) {
        ui::Rect f = wv->frame();
        wv->setFrame({currentX_ + move, 0, f.width(), f.height()});
    }
    ++loadNumber_;
    loadContentView(index, wv);
}

void ExammingViewController::loadContentView(int index, const std::shared_ptr<ui::WebView>& wv) {
    int slot = wv->tag() - 1;
    std::uint64_t load = ++loads_[slot];
    auto weak = weakSelf<ExammingViewController>();
    // Only the latest load of a web view counts: a replaced one neither loads nor completes.
    auto done = [weak, slot, load] {
        auto self = weak.lock();
        if (self && self->loads_[slot] == load) self->loadFinish(slot);
    };
    const auto& q = pager_->testArray[static_cast<size_t>(index)];
    auto page = TestHtmlVCFactory::createTestHtmlVC(q ? q->type.value_or("") : "", self<ExammingScreen>(), wv);
    basetestVC_[slot] = page;
    if (page) {
        page->AsynloadWebViewHtml(done);
        return;
    }
    // No page controller for this type: a plain notice, and the load counts as finished.
    wv->setDelegate(nullptr);
    wv->loadHTMLString(kUnsupportedPage, "", ui::WebPageForm::NoScript);
    os::dispatch::mainAsync(done);
}

void ExammingViewController::loadFinish(int slot) {
    if (loadNumber_ > 0) --loadNumber_;
    // The page on screen (view 1 while the pages are built) ends the building: the neighbours
    // may come later (in reading mode they wait 2 s), under no overlay.
    if (isFirstHud_ && slot == 0) firstPageShown();
    if (loadNumber_ > 0) return;
    if (scrollSlide_ == 0) setTouches(true);
}

void ExammingViewController::firstPageShown() {
    myScrollView_->setContentSize({pageWidth() * count(), myScrollView_->bounds().height()});
    showStyle_Explain(indexOfCurrentTest());
    // The middle view: the one whose x lies between the other two.
    for (int v = 0; v < 3; ++v) {
        double x = webViews_[v]->frame().x(), a = webViews_[(v + 1) % 3]->frame().x(), b = webViews_[(v + 2) % 3]->frame().x();
        if ((a < x && x < b) || (b < x && x < a)) {
            myScrollView_->setContentOffset({x, 0});
            break;
        }
    }
    myScrollView_->setContentInset({});
    if (firstLoadHud_) firstLoadHud_->hide(true);
    previousButton_->setHidden(false);
    nextButton_->setHidden(false);
    isFirstHud_ = false;
}

void ExammingViewController::setTouches(bool on) {
    myScrollView_->setScrollEnabled(on);
    view()->setUserInteractionEnabled(on);
}

// ---- Modes

void ExammingViewController::loadMainView(ExamMode mode) {
    btnExplain_->setImage(ui::Image::imageNamed(currentMode_ == ExamMode::Test ? "ic_t_submit" : "ic_t_wrongredo"));
    startTime_ = std::chrono::system_clock::now();
    if (mode == ExamMode::Reading || mode == ExamMode::Test) {
        isShowExplain_ = mode == ExamMode::Reading;
        jsOnVisiblePage(1);
    } else {
        isShowExplain_ = false;
    }
}

void ExammingViewController::jsOnVisiblePage(int code) {
    QBHelper::jsClickType(webViews_[0].get(), webViews_[1].get(), webViews_[2].get(), *myScrollView_, code);
}

void ExammingViewController::changeExamMode(ExamMode mode, bool reset) {
    currentMode_ = mode;
    if (reset && pager_)
        for (auto& q : pager_->testArray)
            if (q) {
                q->state = Questions::kNotAnswered;
                q->reply = "";
            }
    loadMainView(mode);
    resetScrollView(0);
}

void ExammingViewController::againTest() {
    changeExamMode(originalMode_ == ExamMode::Reading ? redoMode_ : originalMode_, true);
}

void ExammingViewController::analysisClick() {
    isShowExplain_ = !isShowExplain_;
    for (int v = 0; v < 3; ++v)
        if (basetestVC_[v]) basetestVC_[v]->setMyWebView(webViews_[v]);
    for (auto& page : basetestVC_)
        if (page) page->displayExplain(isShowExplain_);
}

void ExammingViewController::skipTestWithIndex(int index) { resetScrollView(index); }

void ExammingViewController::refreshView() { resetScrollView(indexOfCurrentTest()); }

void ExammingViewController::enableScreenLight(bool on) { ui::Application::sharedApplication().setIdleTimerDisabled(on); }

// ---- Paging

void ExammingViewController::previousClick() { slide(false); }

void ExammingViewController::nextClick() { slide(true); }

void ExammingViewController::slide(bool forward) {
    if (count() == 0) return;
    scrollSlide_ = 0;
    currentX_ = static_cast<int>(myScrollView_->contentOffset().x);
    int i = indexOfCurrentTest();
    if (!forward && i == 0) return QBNetworkHelper::hudPrompt("已经是第一题");
    if (forward && i == count() - 1) return QBNetworkHelper::hudPrompt("已经是最后一题");
    view()->setUserInteractionEnabled(false);
    if (forward)
        rightSlide(i + 1);
    else
        leftSlide(i - 1);
    // The scroll view runs the ticks on the loop's clock and the page draws them as one slide.
    auto weak = weakSelf<ExammingViewController>();
    double target = forward ? currentX_ + pageWidth() : currentX_ - pageWidth();
    myScrollView_->slideContentOffset({target, 0}, kSlideStep, kSlideInterval, [weak](double slid) {
        if (auto self = weak.lock()) self->slideTick(slid);
    });
}

void ExammingViewController::slideTick(double slid) {
    scrollSlide_ = static_cast<int>(slid);
    if (scrollSlide_ >= static_cast<int>(pageWidth())) animationFinish();
}

std::shared_ptr<ui::WebView> ExammingViewController::viewAtX(double x) const {
    for (const auto& wv : webViews_)
        if (wv && wv->frame().x() == x) return wv;
    return nullptr;
}

// The cyclic order, left to right: view 2, view 1, view 3.
void ExammingViewController::rightSlide(int n) {
    if (n >= count() - 1) return;
    auto current = viewAtX(currentX_);
    if (!current) return;
    int left[3] = {1, 2, 0};  // left neighbour of view 1, 2, 3 (slots)
    setWebViewContent(n + 1, webViews_[left[current->tag() - 1]], 2 * pageWidth());
}

void ExammingViewController::leftSlide(int n) {
    if (n < 1) return;
    auto current = viewAtX(currentX_);
    if (!current) return;
    int right[3] = {2, 0, 1};  // right neighbour of view 1, 2, 3 (slots)
    setWebViewContent(n - 1, webViews_[right[current->tag() - 1]], -2 * pageWidth());
}

void ExammingViewController::scrollViewWillBeginDragging(ui::ScrollView& sv) {
    if (&sv != myScrollView_.get()) return;
    currentX_ = static_cast<int>(sv.contentOffset().x);
    // A button move's own ticks pass the swipe limit too: their mark must not make this drag's
    // end load its pages at once and again when it settles.
    isDidScroll_ = false;
    view()->setUserInteractionEnabled(false);
}

void ExammingViewController::scrollViewDidScroll(ui::ScrollView& sv) {
    if (&sv != myScrollView_.get()) return pageScrolled(sv);
    double moved = sv.contentOffset().x - currentX_;
    if (std::abs(moved) > pageWidth() - kSwipeShort && !isFirstHud_ && !isIntoNote_) {
        // Marked first: turning scrolling off ends the drag at once, and its end reads the mark.
        isDidScroll_ = true;
        view()->setUserInteractionEnabled(false);
        sv.setScrollEnabled(false);
    } else if (sv.isDragging() && std::abs(moved) >= pageWidth()) {
        // Without the limit a drag still moves one question at most, and completes as one move.
        sv.setContentOffset({currentX_ + (moved > 0 ? pageWidth() : -pageWidth()), sv.contentOffset().y});
        isDidScroll_ = true;
    }
}

void ExammingViewController::scrollViewDidEndDragging(ui::ScrollView& sv, bool) {
    if (&sv != myScrollView_.get()) return;
    scrollX_ = static_cast<int>(sv.contentOffset().x);
    if (scrollX_ == currentX_) {
        setTouches(true);
        return;
    }
    sv.setScrollEnabled(false);
    if (isDidScroll_) scrollLoad();
}

void ExammingViewController::scrollViewDidEndDecelerating(ui::ScrollView& sv) {
    if (&sv == myScrollView_.get()) scrollLoad();
}

void ExammingViewController::scrollLoad() {
    isDidScroll_ = false;
    scrollX_ = static_cast<int>(myScrollView_->contentOffset().x);
    if (scrollX_ > currentX_ && currentX_ + pageWidth() != pageWidth() * count())
        rightSlide(currentX_ / static_cast<int>(pageWidth()) + 1);
    else if (scrollX_ < currentX_ && currentX_ != 0)
        leftSlide(currentX_ / static_cast<int>(pageWidth()) - 1);
    animationFinish();
}

void ExammingViewController::animationFinish() {
    setNavigationBarHidden();
    int k = static_cast<int>(myScrollView_->contentOffset().x / pageWidth());
    if (count() > 0) {
        k = std::clamp(k, 0, count() - 1);
        pager_->currentTest = pager_->testArray[static_cast<size_t>(k)];
        showStyle_Explain(k);
    }
    saveToLastLearningRecord();
    scrollSlide_ = 0;
    if (loadNumber_ == 0) setTouches(true);
}

// ---- Buttons

void ExammingViewController::backClick() {
    if (isAllow_) saveToLearningRecord();
    isAllow_ = true;
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ExammingViewController::cardClick() {
    hiddenMoreView();
    auto card = ScreenRegistry::instantiateAs<QuestionCardViewController>(QuestionCardViewController::kIdentifier);
    if (!card) return;
    card->examVC = self<ExammingViewController>();
    presentViewController(card, true);
}

void ExammingViewController::settingClick() {
    hiddenMoreView();
    QBAppStatistics::logEvent("Setting");
    auto vc = ScreenRegistry::instantiate("softSetting");
    if (auto settings = std::dynamic_pointer_cast<SettingScreen>(vc)) {
        settings->setDelegate(self<SettingDelegate>());
        settings->setIsTest(true);
    }
    if (vc) ScreenRegistry::push(*this, vc);
}

// ---- Bar, options panel, style toast

double ExammingViewController::bottomRoom() {
    if (!isViewLoaded()) return 0;
    double h = view()->bounds().height(), top = h;
    for (const auto& b : {previousButton_, nextButton_, btnExplain_})
        if (b) top = std::min(top, b->frame().minY());
    return h - top + 4;
}

void ExammingViewController::setNavigationBarHidden() {
    auto* nav = navigationController();
    double s = statusBarHeight_;
    double h = nav ? nav->navigationBar().frame().height() : ui::NavigationBar::kHeight;
    if (isFirstEnter_) {
        isFirstEnter_ = false;
        // Our bar already stands below the status bar: its y is the resting place.
        topInset_Y_ = nav ? nav->navigationBar().frame().y() : s;
    }
    for (const auto& wv : webViews_) {
        if (!wv) continue;
        // Room below for the floating buttons, so the page's last controls can be scrolled
        // clear of them.
        wv->scrollView().setContentInset({h + s, 0, bottomRoom(), 0});
        wv->scrollView().setContentOffset({0, -ui::NavigationBar::kHeight - s});
    }
    // The pages rest at their top: the next scroll counts from there. (A page's content size is
    // known only once it has loaded, so the offset set above is not counted as seen; a browser's
    // first turn of the wheel would otherwise go by without the bar.)
    lastOffsetY_ = -ui::NavigationBar::kHeight - s;
    // Only while this screen shows the bar: a page finishing after the screen left must not
    // blacken the bar of the screen below.
    if (!nav || nav->topViewController().get() != this) return;
    auto& bar = nav->navigationBar();
    if (!barBefore_) barBefore_ = BarLook{bar.barStyle(), bar.isTranslucent(), bar.backgroundColor()};
    bar.setBackgroundColor(ui::Color::blackColor());
    ui::Rect f = bar.frame();
    bar.setFrame({f.x(), topInset_Y_, f.width(), f.height()});
}

void ExammingViewController::pageScrolled(ui::ScrollView& page) {
    auto* nav = navigationController();
    if (!nav) return;
    double s = statusBarHeight_;
    double y = page.contentOffset().y, last = lastOffsetY_;
    double pageHeight = page.bounds().height(), contentHeight = page.contentSize().height;
    if (pageHeight - ui::NavigationBar::kHeight - s >= contentHeight) return;  // the page fits
    auto& bar = nav->navigationBar();
    ui::Rect f = bar.frame();
    double barY = f.y(), barH = f.height();
    if (last < y && y >= -barH - s) {
        if (barH + barY > topInset_Y_ - s) {
            barY -= y - last;
            if (barY < -barH) barY = -barH - s;
        }
    } else if (contentHeight > y + pageHeight) {
        barY = std::min(std::min(barY + (last - y), s), topInset_Y_);
    }
    bar.setFrame({f.x(), barY, f.width(), barH});
    lastOffsetY_ = y;
}

void ExammingViewController::hiddenMoreView() {
    isMoreViewHidden_ = !isMoreViewHidden_;
    bg_moreView_->setHidden(isMoreViewHidden_);
    auto* nav = navigationController();
    double barY = nav ? nav->navigationBar().frame().y() : ui::Screen::kStatusBarHeight;
    ui::Rect f = optionsView_->frame();
    optionsView_->setFrame({f.x(), barY + 44, f.width(), f.height()});
    optionsView_->setHidden(isMoreViewHidden_);
}

void ExammingViewController::hideView() {
    isMoreViewHidden_ = !isMoreViewHidden_;
    bg_moreView_->setHidden(isMoreViewHidden_);
}

void ExammingViewController::showStyle_Explain(int k) {
    if (k < 0 || k >= count()) return;
    const auto& q = pager_->testArray[static_cast<size_t>(k)];
    std::string text = q ? q->Style_Explain.value_or("") : "";
    if (std::find(style_ExplainArr_.begin(), style_ExplainArr_.end(), text) != style_ExplainArr_.end()) return;
    int first = 0, last = 0;
    for (int i = 0; i < count(); ++i) {
        const auto& other = pager_->testArray[static_cast<size_t>(i)];
        if ((other ? other->Style_Explain.value_or("") : "") != text) continue;
        if (first == 0) first = i + 1;
        last = i + 1;
    }
    std::string title = first == last ? "(" + std::to_string(last) + ")题"
                                      : "(" + std::to_string(first) + "-" + std::to_string(last) + ")题";
    style_ExplainArr_.push_back(text);
    styleHudPrompt(title, text);
}

void ExammingViewController::styleHudPrompt(const std::string& title, const std::string& details) {
    auto* window = keyWindow();
    // A page that finishes loading after the screen left must not lay its notice over another one.
    if (!window || !isViewLoaded() || !view()->window()) return;
    window->endEditing(true);
    hideStyleHud();
    styleLayer_ = window->add<ui::View>(window->bounds());
    styleLayer_->setBackgroundColor(ui::Color(0, 0, 0, 0.4));
    styleLayer_->setIdentifier("styleLayer");
    auto weak = weakSelf<ExammingViewController>();
    styleLayer_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->hideStyleHud();
    }));
    styleHud_ = std::make_shared<ui::HUD>(*window);
    styleHud_->setLook({.mode = ui::HUD::Mode::Text,
                        .detailsLabelText = title + "\n\n" + details,
                        .detailsLabelFont = ui::Font::systemFontOfSize(20),
                        .labelAlignment = ui::TextAlignment::Left,
                        .detailsLabelAlignment = ui::TextAlignment::Left,
                        .detailsLabelLines = 0,
                        .margin = 15,
                        .yOffset = 0});
    styleHud_->setRemoveFromSuperViewOnHide(true);
    std::weak_ptr<ui::HUD> weakHud = styleHud_;
    styleHud_->setCompletionBlock([weak, weakHud] {
        auto self = weak.lock();
        if (!self || self->styleHud_ != weakHud.lock()) return;
        if (self->styleLayer_) self->styleLayer_->removeFromSuperview();
        self->styleLayer_ = nullptr;
        self->styleHud_ = nullptr;
    });
    window->addSubview(styleHud_);
    styleHud_->show(true);
    styleHud_->hide(true, kStyleToastSeconds);
}

void ExammingViewController::hideStyleHud() {
    if (styleLayer_) styleLayer_->removeFromSuperview();
    styleLayer_ = nullptr;
    if (styleHud_) {
        auto hud = std::exchange(styleHud_, nullptr);
        hud->removeFromSuperview();
    }
}

void ExammingViewController::viewWillAppear(bool) {
    auto weak = weakSelf<ExammingViewController>();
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
    bg_moreView_->setHidden(true);
    isMoreViewHidden_ = true;
    // Our layout draws under the status bar, whatever the system.
    statusBarHeight_ = ui::Screen::kStatusBarHeight;
    if (auto* nav = navigationController()) {
        auto& bar = nav->navigationBar();
        if (!barBefore_) barBefore_ = BarLook{bar.barStyle(), bar.isTranslucent(), bar.backgroundColor()};
        bar.setBarStyle(ui::BarStyle::BlackTranslucent);
    }
    setNavigationBarHidden();
}

void ExammingViewController::viewWillDisappear(bool) {
    hideStyleHud();  // the notice is this screen's: it lies on the window, over whatever comes next
    setNavigationBarHidden();
    ui::Application::sharedApplication().setIdleTimerDisabled(false);
    auto* nav = navigationController();
    if (!nav) return;
    auto& bar = nav->navigationBar();
    bar.setBarStyle(ui::BarStyle::Black);
    // The black bar is this screen's own: the screens it goes back to (or pushes) get theirs.
    if (barBefore_) {
        bar.setBarStyle(barBefore_->style);
        bar.setTranslucent(barBefore_->translucent);
        bar.setBackgroundColor(barBefore_->background);
        barBefore_.reset();
    }
}

// ---- Submission

void ExammingViewController::markClick(ui::View* sender) {
    if (count() == 0) return;
    int unanswered = 0;
    for (const auto& q : pager_->testArray) unanswered += !q || q->state == Questions::kNotAnswered;
    if (currentMode_ != ExamMode::Test && sender) return errorFeedback();
    if (unanswered == count()) {
        kit::alert(os::Bundle::localizedString("alertTitle"), "您还没有对任何一题作答，请答题后再提交。", {"确定"});
        return;
    }
    if (unanswered == 0) {
        markExamPapers(false);
        delectLastLearningRecord();
        return;
    }
    auto weak = weakSelf<ExammingViewController>();
    kit::alert("确认", "您还有" + std::to_string(unanswered) + "题未作答，请在题卡中查看这些题目，强制交卷请按确定", {"取消"},
               {kit::AlertButton("确定", [weak] {
                   auto self = weak.lock();
                   if (!self) return;
                   self->isMoreViewHidden_ = false;
                   self->hiddenMoreView();
                   if (self->isAllow_) self->saveToLearningRecord();
                   self->markExamPapers(false);
                   self->delectLastLearningRecord();
               })});
}

std::string ExammingViewController::getCaption() const {
    replylog::Input in;
    in.functionState = functionState_;
    in.chapterName = chapterName_;
    return replylog::caption(in, timeOf(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M"));
}

int ExammingViewController::getFunctionModule() const { return replylog::functionModule(functionState_); }

void ExammingViewController::markExamPapers(bool currentOnly) {
    if (count() == 0) return;
    if (!currentOnly) {
        testResultVC_ = ScreenRegistry::instantiateAs<TestResultViewController>(TestResultViewController::kIdentifier);
        if (testResultVC_) {
            testResultVC_->currentMode = currentMode_;
            testResultVC_->chapterID = chapterID_;
            testResultVC_->isChapterTest = isChapterTest_;
            testResultVC_->delegate = self<TestResultViewDelegate>();
            ScreenRegistry::showOverlay(testResultVC_);
        }
        if (currentMode_ != ExamMode::Test) return;
    }
    bool anyAnswer = std::any_of(pager_->testArray.begin(), pager_->testArray.end(),
                                 [](const auto& q) { return q && q->state > Questions::kNotAnswered; });
    if (!anyAnswer || !userName()) return;
    // A copy of the run for the background: the main thread goes on changing the records.
    auto in = std::make_shared<replylog::Input>();
    for (const auto& q : pager_->testArray)
        in->questions.push_back(
            {q->type.value_or(""), q->AllTestID.value_or(""), q->AllTest_EplID.value_or(""), q->reply.value_or(""), q->state});
    in->current = indexOfCurrentTest();
    in->currentOnly = currentOnly;
    in->functionState = functionState_;
    in->effectiveMode = originalMode_ == ExamMode::Reading ? redoMode_ : originalMode_;
    in->chapterName = chapterName_;
    in->chapterID = chapterID_;
    in->startTime = timeOf(startTime_, kTimeFormat);
    std::string subject = SubjectHolder::current().value;
    auto weak = weakSelf<ExammingViewController>();
    os::dispatch::globalAsync([in, subject, weak] {
        auto now = std::chrono::system_clock::now();
        std::string text = replylog::build(*in, timeOf(now, kTimeFormat), timeOf(now, "%Y-%m-%d %H:%M")).toJson();
        os::dispatch::mainAsync([text = std::move(text), subject, weak] {
            auto client = std::make_shared<SimulationExam>();
            client->setDelegate(LogReport::shared());
            if (auto self = weak.lock()) self->examBll_ = client;
            client->replylog(subject, text);
        });
    });
}

void ExammingViewController::resultBrowseClick(TestResultViewController& overlay) {
    resetScrollView(0);
    if (overlay.isViewLoaded()) overlay.view()->removeFromSuperview();
    changeExamMode(ExamMode::Reading, false);
    testResultVC_ = nullptr;
}

void ExammingViewController::resultViewExitClick(TestResultViewController& overlay) {
    loadNumber_ = 0;
    isAllow_ = true;
    if (overlay.isViewLoaded()) overlay.view()->removeFromSuperview();
    changeExamMode(ExamMode::Reading, false);
    testResultVC_ = nullptr;
}

// ---- Favourites

std::shared_ptr<MyFavorite> ExammingViewController::getFavoriteBLL() {
    if (!favoriteBLL_) favoriteBLL_ = std::make_shared<MyFavorite>();
    return favoriteBLL_;
}

void ExammingViewController::favClick() {
    auto q = pager_ ? pager_->currentTest : nullptr;
    if (!q) return;
    favoriteBLL_ = std::make_shared<MyFavorite>();
    auto request = std::make_shared<FavouriteRequest>();
    request->screen = self<ExammingViewController>();
    request->question = q;
    favoriteBLL_->setDelegate(request);
    if (!kit::reachableOrAlert()) return;
    request->toggle = ++favToggles_[q.get()];
    request->added = !q->IsFav;
    favRequests_.push_back(request);
    std::string subject = SubjectHolder::current().value;
    if (q->IsFav) {
        getFavoriteBLL()->cancelToFavIDs(subject, {q->AllTestID.value_or("")});
        q->IsFav = false;
        jsOnVisiblePage(5);
        QBNetworkHelper::hudPrompt("取消收藏成功");
    } else {
        // The id as a number; an id that is none goes as its text.
        std::string text = q->AllTestID.value_or("");
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        Value id = error == std::errc() && end == text.data() + text.size() ? Value(number) : Value(text);
        Value body = Value::object({{"AllTestID", id}, {"AppEName", subject}, {"FavTypeID", 1}, {"StarNum", 3}});
        getFavoriteBLL()->addfavour(body.toJson());
        q->IsFav = true;
        jsOnVisiblePage(4);
        QBNetworkHelper::hudPrompt("收藏成功");
    }
}

void ExammingViewController::favouriteAnswered(const Questions::Ptr& q, std::uint64_t toggle, bool added, bool ok,
                                               const Value& reply) {
    if (ok || !q || favToggles_[q.get()] != toggle) return;
    // The server said no: the flag and the picture go back, and the user hears why.
    q->IsFav = !added;
    if (auto wv = viewShowing(q)) QBHelper::jsClickType(*wv, added ? 5 : 4);
    QBNetworkHelper::hudPrompt(kit::messageOr(reply, os::Bundle::localizedString("requestFaile")));
}

std::shared_ptr<ui::WebView> ExammingViewController::viewShowing(const Questions::Ptr& q) const {
    if (!pager_) return nullptr;
    auto& list = pager_->testArray;
    auto it = std::find(list.begin(), list.end(), q);
    if (it == list.end()) return nullptr;
    return viewAtX(pageWidth() * static_cast<double>(it - list.begin()));
}

// ---- Notes and error report

void ExammingViewController::openMyNote() {
    auto q = pager_ ? pager_->currentTest : nullptr;
    if (!q) return;
    allNoteJson_ = Value::array();
    myNoteJson_ = Value::array();
    // Counted apart from the pages' loads: a page finishing between the two replies must
    // neither hold the notes back nor be forgotten itself.
    noteReplies_ = 0;
    auto app = appDelegate();
    std::string ename;
    if (app) {
        app->userSession().set("ALLTESTID", q->AllTestID.value_or(""));
        ename = app->userSession()["appInfo"]["EName"].stringValue();
    }
    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    myNoteBll_->getMyNote(ename, q->AllTestID.value_or(""));
    myNoteBll_->getAllNoteByAID(ename, q->AllTestID.value_or(""), 1);
    isIntoNote_ = true;
}

void ExammingViewController::didGetMyNote(bool, const Value& json) {
    ++noteReplies_;
    myNoteJson_ = MyNote::withoutRepeats(json["Body"]);
    notesReplyIn();
}

void ExammingViewController::didGetAllNoteByAID(bool ok, const Value& json) {
    ++noteReplies_;
    const Value& body = json["Body"];
    if (ok && !body.isNoneOrNull())
        allNoteJson_ = body.isArray() ? body : Value::array();
    else
        allNoteJson_ = Value();
    notesReplyIn();
}

void ExammingViewController::notesReplyIn() {
    if (noteReplies_ != 2) return;
    noteReplies_ = 0;
    auto vc = ScreenRegistry::instantiate("allNote");
    if (auto notes = std::dynamic_pointer_cast<NotesScreen>(vc)) {
        notes->setJson(allNoteJson_);
        notes->setMyNoteJson(myNoteJson_);
    }
    if (vc) ScreenRegistry::push(*this, vc);
}

void ExammingViewController::errorFeedback() {
    auto vc = ScreenRegistry::instantiate("errorFeedback");
    if (auto report = std::dynamic_pointer_cast<ErrorReportScreen>(vc))
        report->setCurrentTest(pager_ ? pager_->currentTest : nullptr);
    if (vc) ScreenRegistry::push(*this, vc);
}

// ---- Learning records

learning::RecordInput ExammingViewController::recordInput() {
    learning::RecordInput in;
    in.mode = currentMode_;
    in.chapterName = chapterName_;
    if (pager_) {
        in.questions = pager_->testArray;
        in.current = pager_->currentTest;
    }
    in.testsJSON = testsJSON_;
    chapterCurrentID_ = in.current ? in.current->AllTestID.value_or("") : "";
    return in;
}

Value ExammingViewController::createDicLearningRecord() {
    return learning::makeLearningRecord(recordInput(), timeOf(std::chrono::system_clock::now(), kTimeFormat));
}

bool ExammingViewController::replyIsEmpty() const {
    if (currentMode_ == ExamMode::Reading || !pager_) return false;
    return std::any_of(pager_->testArray.begin(), pager_->testArray.end(),
                       [](const auto& q) { return q && q->reply && !q->reply->empty(); });
}

void ExammingViewController::saveToLearningRecord() {
    auto user = userName();
    if (!user || !replyIsEmpty()) return;
    Value record = createDicLearningRecord();
    // The study function the run was made under: a restore takes it up again, so the run's resume
    // point is offered where the run belongs.
    auto app = appDelegate();
    record.set("CurrentModule", code(app ? app->currentModule() : StudyFunction::None));
    learning::saveToLearningRecordList(learning::userFile(QBHelper::learningRecordSavePath(), *user),
                                       SubjectHolder::current().value, record);
}

void ExammingViewController::saveToLastLearningRecord() {
    if (currentMode_ == ExamMode::Reading || unSaveRecord_) return;
    auto user = userName();
    if (!user) return;
    auto app = appDelegate();
    learning::writeLastLearningRecord(
        learning::userFile(QBHelper::lastLearningRecordSavePath(), *user), SubjectHolder::current().value, recordInput(),
        timeOf(std::chrono::system_clock::now(), kTimeFormat), app ? app->currentModule() : StudyFunction::None,
        os::Bundle::infoValue("CFBundleName").stringValue());
}

void ExammingViewController::delectLastLearningRecord() {
    auto user = userName();
    if (!user) return;
    std::error_code ec;
    fs::remove(learning::userFile(QBHelper::lastLearningRecordSavePath(), *user), ec);
}
