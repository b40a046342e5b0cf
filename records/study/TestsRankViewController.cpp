/*
 * Ranking screen with two segments, most-missed and most-favourited questions. viewDidLoad builds
 * the segmented control, a hidden table and a hidden paging bar, and when the network is reachable
 * it requests the missed ranking. Each reply goes through rankingArrived, which parses "Body" into
 * questions, builds one display row per question, resets to page 1 and calls showPage. showPage
 * cuts the questions and the rows for the current page with the same range. Paging, the jump
 * dialog, browse and row taps all work on that page, and tapping a row opens it in reading mode.
 * Moving forward needs sign-in.
 */
#include "records/study/TestsRankViewController.h"

#include "account/LoginViewController.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "practice/functions/CreateTestsList.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "records/study/RecordPageViewController.h"
#include "records/study/RecordRows.h"

using os::Value;

namespace {
// The segment indices double as the selector of which ranking to request.
constexpr int kMostMissed = 0, kMostFavourite = 1;
constexpr double kSegmentStrip = 42;  // the segmented control and its margins, below the bars
}  // namespace

void TestsRankViewController::viewDidLoad() {
    setTitle("试题排行");  // the name of the home button that opens it
    auto v = view();
    auto app = QBHelper::getAppdelegate();
    // Set only here, so a sign-in made after the screen loads is not seen by the paging checks.
    isLogin_ = app && app->userSession().contains("userInfo");
    pageIndex_ = 1;

    auto weak = weakSelf<TestsRankViewController>();
    segment_ = v->add<ui::SegmentedControl>(std::vector<std::string>{"错题排行", "收藏排行"});
    segment_->setFrame(kit::contentStrip(*v, kSegmentStrip).inset({6, 10, 6, 10}));
    segment_->setIdentifier("segment");
    segment_->setSelectedSegmentIndex(kMostMissed);
    // Switching segments only sends a request; the shown segment changes when the reply arrives.
    segment_->addTarget(weak, ui::ValueChanged, [this](ui::Control&) { segSwitch(); });

    rankTableView_ = v->add<ui::TableView>(kit::contentFrame(*v, recordrows::kPagingBarHeight).inset({kSegmentStrip, 0, 0, 0}));
    rankTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    rankTableView_->setIdentifier("rankTableView");
    rankTableView_->setDataSource(self<ui::TableViewDataSource>());
    rankTableView_->setDelegate(self<ui::TableViewDelegate>());
    rankTableView_->setHidden(true);

    auto bar = recordrows::addPagingBar(*v, "bottomToolbar", weak, &TestsRankViewController::fastPaging,
                                        &TestsRankViewController::previousPage, &TestsRankViewController::nextPage,
                                        &TestsRankViewController::browsePage);
    bottomToolbar_ = bar.toolbar;
    pageButton_ = bar.page;
    previousButton_ = bar.previous;
    nextButton_ = bar.next;
    browseButton_ = bar.browse;
    bottomToolbar_->setHidden(true);

    // Offline, nothing is requested, so the table and paging bar stay hidden.
    if (!kit::reachableOrAlert()) return;
    requestRanking(kMostMissed);
}

// Each request creates a new business object that replaces the previous one. A value other than
// the two constants sends nothing.
void TestsRankViewController::requestRanking(int which) {
    std::string subject = QBHelper::getSubjectEName();
    if (which == kMostFavourite) {
        myFavoriteBll_ = std::make_shared<MyFavorite>();
        myFavoriteBll_->setDelegate(self<MyFavoriteDelegate>());
        myFavoriteBll_->favourRank(subject);
    } else if (which == kMostMissed) {
        wrongRedoBll_ = std::make_shared<WrongRedo>();
        wrongRedoBll_->setDelegate(self<WrongRedoDelegate>());
        wrongRedoBll_->errorTestRank(subject);
    }
}

void TestsRankViewController::segSwitch() {
    if (!kit::reachableOrAlert()) {
        // Offline the ranking on display stays, and so does its segment.
        if (shownSegment_ >= 0) segment_->setSelectedSegmentIndex(shownSegment_);
        return;
    }
    requestRanking(segment_->selectedSegmentIndex());
}

void TestsRankViewController::didErrorTestRank(bool ok, const Value& json) { rankingArrived(kMostMissed, ok, json); }
void TestsRankViewController::didFavourRank(bool ok, const Value& json) { rankingArrived(kMostFavourite, ok, json); }

void TestsRankViewController::rankingArrived(int which, bool ok, const Value& json) {
    std::vector<Questions::Ptr> questions;
    // A failed reply, a parse failure or an empty ranking all end up as an empty list and are
    // handled as a failure.
    if (ok) questions = TestBuilder::changeJSonToTestArrayByDB(json["Body"]).value_or(std::vector<Questions::Ptr>{});
    // On failure the alert shows, and the earlier list, rows and paging stay as they were.
    if (questions.empty()) {
        // The ranking on display stays, and so does its segment.
        if (shownSegment_ >= 0) segment_->setSelectedSegmentIndex(shownSegment_);
        kit::alert(os::Bundle::localizedString("alertTitle"),
                   kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        return;
    }
    testsList_ = std::move(questions);
    // The reply is kept whole so that the exam screen opened from a row receives it.
    testsJSON_ = json;
    // Rows are rebuilt only for the segment that answered; originalArray_ takes a copy of those
    // rows for paging.
    Value& rows = which == kMostFavourite ? favTestsArray_ : errorTestsArray_;
    rows = Value::array();
    for (const auto& q : testsList_) rows.push_back(CreateTestsList::analysisListItem(*q));
    shownSegment_ = which;
    segment_->setSelectedSegmentIndex(which);
    originalArray_ = rows;
    testsCount_ = static_cast<std::int64_t>(originalArray_.size());
    pageCount_ = recordpage::pageCount(testsCount_);
    // Every new ranking starts at page 1, whatever page was shown before.
    pageIndex_ = 1;
    rankTableView_->setHidden(false);
    bottomToolbar_->setHidden(false);
    showPage();
}

void TestsRankViewController::showPage() {
    // Both testsList_ and originalArray_ are sliced over the same [first, end) range, so
    // rankArray_[i] describes currentPageTestsArray_[i]. openAt relies on this to open the tapped
    // question.
    auto [first, end] = paging::pageRange(testsList_.size(), pageIndex_);
    rankArray_ = Value::array();
    currentPageTestsArray_.assign(testsList_.begin() + static_cast<std::ptrdiff_t>(first),
                                  testsList_.begin() + static_cast<std::ptrdiff_t>(end));
    for (size_t i = first; i < end; ++i) rankArray_.push_back(originalArray_.at(i));
    rankTableView_->reloadData();
    pageButton_->setTitle(recordpage::pageLabel(pageIndex_, pageCount_));
    // Fast paging is enabled only when there is more than one page.
    pageButton_->setEnabled(pageCount_ > 1);
}

void TestsRankViewController::showLoginAlert() {
    auto weak = weakSelf<TestsRankViewController>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "该功能需要登录后才能使用，是否现在登录？", {"取消"},
               {kit::AlertButton("登录", [weak] {
                   if (auto self = weak.lock())
                       ScreenRegistry::push(*self, ScreenRegistry::instantiate(LoginViewController::kIdentifier));
               })});
}

void TestsRankViewController::previousPage() {
    // An empty page means no ranking has arrived yet, so the button does nothing.
    if (currentPageTestsArray_.empty()) return;
    if (pageIndex_ <= 1) return kit::alert(os::Bundle::localizedString("alertTitle"), "已经是第一页了！", {"OK"});
    --pageIndex_;
    showPage();
}

void TestsRankViewController::nextPage() {
    // Going forward needs sign-in, while going back does not.
    if (!isLogin_) return showLoginAlert();
    if (currentPageTestsArray_.empty()) return;
    if (pageIndex_ >= pageCount_) return kit::alert(os::Bundle::localizedString("alertTitle"), "已经是最后一页了！", {"OK"});
    ++pageIndex_;
    showPage();
}

void TestsRankViewController::fastPaging() {
    if (!isLogin_) return showLoginAlert();
    auto weak = weakSelf<TestsRankViewController>();
    kit::alert("快速翻页", "请输入您要跳转的页码：", {"取消"},
               {kit::AlertButton("跳转",
                                 [weak](ui::AlertView& dialog) {
                                     if (auto self = weak.lock()) self->jumpTo(dialog);
                                 })},
               kit::AlertStyle::textInput());
}

void TestsRankViewController::jumpTo(ui::AlertView& dialog) {
    auto field = dialog.textFieldAtIndex(0);
    // A dialog without a text field is treated as an empty entry. With pageCount_ 3, an entry of 5
    // fails the range check and the alert asks for a number from 1 to 3.
    std::int64_t n = paging::jumpEntry(field ? field->text() : "");
    if (n < 1 || n > pageCount_)
        return kit::alert(os::Bundle::localizedString("alertTitle"), "请输入1~" + std::to_string(pageCount_) + "之间的数字！",
                          {"OK"});
    if (n == pageIndex_) return kit::alert(os::Bundle::localizedString("alertTitle"), "已经跳转到本页", {"OK"});
    pageIndex_ = n;
    showPage();
}

// Browse opens the current page from its first question.
void TestsRankViewController::browsePage() { openAt(0); }

void TestsRankViewController::openAt(size_t question) {
    // Guards both an empty page and a row index beyond it.
    if (question >= currentPageTestsArray_.size()) return;
    auto pager = std::make_shared<TestPager>(currentPageTestsArray_);
    pager->currentTest = currentPageTestsArray_[question];
    // Opens the page's questions in reading mode, with redo in test mode and isAllow off.
    pushExamming(*this, {.testPager = pager,
                         .originalMode = ExamMode::Reading,
                         .redoMode = ExamMode::Test,
                         .chapterName = "试题排行",
                         .testsJSON = testsJSON_,
                         .isAllow = false});
}

int TestsRankViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(rankArray_.size()); }

std::shared_ptr<ui::TableViewCell> TestsRankViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "rankTableCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    // The 10-point inset and the width minus 20 match the width used by heightForRowAtIndexPath,
    // so the measured height fits the labels.
    recordrows::fillQuestionCell(*cell, rankArray_.at(static_cast<size_t>(ip.row)), 10, tv.bounds().width() - 20);
    return cell;
}

std::optional<double> TestsRankViewController::heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    // Returns no height for a row outside the current page.
    if (index >= rankArray_.size()) return std::nullopt;
    return recordrows::questionRowHeight(rankArray_.at(index), tv.bounds().width() - 20);
}

void TestsRankViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    openAt(static_cast<size_t>(ip.row));
}
