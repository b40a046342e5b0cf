// The answering screen's pages: three web views in the paging scroll view, recycled as the run
// moves on by the buttons' timed slide or by a swipe, and the loads that fill them.
#include <algorithm>
#include <cmath>

#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "practice/answering/ExammingParts.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/TestPager.h"
#include "practice/pages/TestHtmlVCFactory.h"

namespace {

// A plain one-line page for a question no page controller can show.
constexpr const char* kUnsupportedPage =
    "<html><head><meta charset=\"utf-8\"></head><body><p style=\"padding:80px 16px;font:16px sans-serif\">"
    "暂不支持此题型</p></body></html>";

}  // namespace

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
        kit::toast(os::Bundle::localizedString("nodataMessage"));
        return;
    }
    auto& pager = *setup_.testPager;
    pager.currentTest = pager.testArray[static_cast<size_t>(indexOfCurrentTest())];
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
    setup_.testPager->currentTest = setup_.testPager->testArray[static_cast<size_t>(i)];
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
    setup_.testPager->currentLoadTest = setup_.testPager->testArray[static_cast<size_t>(index)];
    if (wv == webViews_[0] && isFirstHud_)
        if (auto* window = examming::keyWindow()) {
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
    const auto& q = setup_.testPager->testArray[static_cast<size_t>(index)];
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

void ExammingViewController::jsOnVisiblePage(int code) {
    QBHelper::jsClickType(webViews_[0].get(), webViews_[1].get(), webViews_[2].get(), *myScrollView_, code);
}

// ---- Paging

void ExammingViewController::previousClick() { slide(false); }

void ExammingViewController::nextClick() { slide(true); }

void ExammingViewController::slide(bool forward) {
    if (count() == 0) return;
    scrollSlide_ = 0;
    currentX_ = static_cast<int>(myScrollView_->contentOffset().x);
    int i = indexOfCurrentTest();
    if (!forward && i == 0) return kit::toast("已经是第一题");
    if (forward && i == count() - 1) return kit::toast("已经是最后一题");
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
        setup_.testPager->currentTest = setup_.testPager->testArray[static_cast<size_t>(k)];
        showStyle_Explain(k);
    }
    saveToLastLearningRecord();
    scrollSlide_ = 0;
    if (loadNumber_ == 0) setTouches(true);
}

std::shared_ptr<ui::WebView> ExammingViewController::viewShowing(const Questions::Ptr& q) const {
    if (!setup_.testPager) return nullptr;
    auto& list = setup_.testPager->testArray;
    auto it = std::find(list.begin(), list.end(), q);
    if (it == list.end()) return nullptr;
    return viewAtX(pageWidth() * static_cast<double>(it - list.begin()));
}
