/*
 * Implements the paging, selection and removal flow shared by the two paged record lists, leaving
 * requests and texts to the subclass hooks. fetch sends a page request, and the subclass hands the
 * reply to pageArrived; showPage then stores the questions, builds one row each and updates the
 * page label. pageIndex_ moves before a request and falls back to shownPage_ when the page fails
 * or comes back empty. A removal takes its rows out of rows_ (keeping originalArray_), sets
 * removing_, which blocks paging, jumps, browsing and further removals, and sends deleteList_.
 * removalAnswered either restores the rows or, once the success alert is confirmed, lowers
 * testsCount_ and fetches again.
 */
#include "records/study/RecordPageViewController.h"

#include <algorithm>
#include <set>

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "practice/functions/CreateTestsList.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "records/study/RecordRows.h"

using os::Value;

namespace recordpage {

std::int64_t pageCount(std::int64_t count) {
    if (count <= 0) return 0;
    // Rounds up: 20 gives 1, 21 gives 1 + 1 = 2.
    return count / kPageSize + (count % kPageSize ? 1 : 0);
}

std::string pageLabel(std::int64_t index, std::int64_t count) {
    // For page 2 of 3 this is "2/3页".
    return std::to_string(index) + "/" + std::to_string(count) + "页";
}

}  // namespace recordpage

void RecordPageViewController::viewDidLoad() {
    auto v = view();
    double w = v->bounds().width(), h = v->bounds().height();
    // The table stops above the paging bar, whose height is kept free at the bottom.
    myTableView_ = v->add<ui::TableView>(kit::contentFrame(*v, recordrows::kPagingBarHeight));
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTableView_->setIdentifier("myTableView");
    // Lets batch mode select several rows while the table is editing.
    myTableView_->allowsMultipleSelectionDuringEditing = true;
    myTableView_->setDataSource(self<ui::TableViewDataSource>());
    myTableView_->setDelegate(self<ui::TableViewDelegate>());

    auto weak = weakSelf<RecordPageViewController>();
    auto bar = recordrows::addPagingBar(*v, "bottomToolBar", weak, &RecordPageViewController::fastPaging,
                                        &RecordPageViewController::previousPage, &RecordPageViewController::nextPage,
                                        &RecordPageViewController::browsePage);
    bottomToolBar_ = bar.toolbar;
    pageButton_ = bar.page;
    previousButton_ = bar.previous;
    nextButton_ = bar.next;
    browseButton_ = bar.browse;

    btnBatchRemove_ = std::make_shared<ui::BarButtonItem>(
        "批量移除", ui::BarButtonItem::Style::Bordered, recordrows::memberAction(weak, &RecordPageViewController::batchRemove));
    navigationItem().setRightBarButtonItem(btnBatchRemove_);
    selectAllButton_ = std::make_shared<ui::BarButtonItem>(
        "全选", ui::BarButtonItem::Style::Bordered, recordrows::memberAction(weak, &RecordPageViewController::selectAllItem));

    // Floating "移除(n)" button at the lower right, just above the paging bar, shown only in batch
    // mode.
    btnBatchRemove2_ = v->add<ui::Button>(ui::Button::Type::RoundedRect,
                                          ui::Rect(w - 110, h - recordrows::kPagingBarHeight - 44, 100, 36));
    btnBatchRemove2_->setIdentifier("btnBatchRemove2");
    btnBatchRemove2_->setTitle("移除(0)");
    btnBatchRemove2_->setHidden(true);
    btnBatchRemove2_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
    btnBatchRemove2_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { batchRemove2(); });
}

void RecordPageViewController::setCategory(std::string softEName, std::string sbjid, std::int64_t testsCount) {
    softEName_ = std::move(softEName);
    sbjid_ = std::move(sbjid);
    testsCount_ = testsCount;
}

void RecordPageViewController::reload() {
    // Back to page 1 with nothing shown; batch removal stays off until a page arrives, and
    // shownPage_ keeps its old value.
    pageIndex_ = 1;
    myTableView_->setHidden(true);
    bottomToolBar_->setHidden(true);
    btnBatchRemove_->setEnabled(false);
    deleteList_.clear();
}

void RecordPageViewController::fetch() { requestPage(); }

void RecordPageViewController::pageArrived(bool ok, const Value& json) {
    if (ok) {
        // A Body that cannot be turned into questions counts as an empty page.
        auto questions = TestBuilder::changeJSonToTestArrayByDB(json["Body"]).value_or(std::vector<Questions::Ptr>{});
        if (!questions.empty()) return showPage(std::move(questions), json);
        // An empty page steps back to the page on display, e.g. a next from page 2 to 3 that comes
        // back empty leaves pageIndex_ at 2.
        pageIndex_ = shownPage_;
        kit::alert(texts().pagingTitle, os::Bundle::localizedString("nodataMessage"), {"OK"});
        return;
    }
    // The same step back for a failed reply; the subclass chooses the alert.
    pageIndex_ = shownPage_;
    pageFailed(json);
}

void RecordPageViewController::showPage(std::vector<Questions::Ptr> questions, const Value& json) {
    testsList_ = std::move(questions);
    testsJSON_ = json;
    rows_ = Value::array();
    for (const auto& q : testsList_) rows_.push_back(CreateTestsList::analysisListItem(*q));
    shownPage_ = pageIndex_;
    // Recomputed from testsCount_, which removals lower, so the page total shrinks with the list.
    pageCount_ = recordpage::pageCount(testsCount_);
    myTableView_->setHidden(false);
    bottomToolBar_->setHidden(false);
    btnBatchRemove_->setEnabled(true);
    setTitle(listTitle());
    updatePageButton();
    myTableView_->reloadData();
}

void RecordPageViewController::updatePageButton() {
    pageButton_->setTitle(recordpage::pageLabel(pageIndex_, pageCount_));
    if (pageCount_ == 1) pageButton_->setEnabled(false);
}

void RecordPageViewController::previousPage() {
    // busy() is removing_: no paging while a removal waits for its reply.
    if (busy()) return;
    if (pageIndex_ <= 1) return kit::alert(texts().pagingTitle, "已经是第一页了！", {"OK"});
    if (!kit::reachableOrAlert()) return;
    // The index moves before the request; pageArrived puts it back if the page does not come.
    --pageIndex_;
    fetch();
}

void RecordPageViewController::nextPage() {
    if (busy()) return;
    // At or past the count: a category count of 0 must not walk into pages that are not there.
    if (pageIndex_ >= pageCount_) return kit::alert(texts().pagingTitle, texts().lastPage, {"OK"});
    if (!kit::reachableOrAlert()) return;
    ++pageIndex_;
    fetch();
}

void RecordPageViewController::fastPaging() {
    if (busy()) return;
    auto weak = weakSelf<RecordPageViewController>();
    kit::alert(texts().jumpTitle, "请输入您要跳转的页码：", {"取消"},
               {kit::AlertButton("跳转",
                                 [weak](ui::AlertView& dialog) {
                                     // The dialog's button holds only a weak pointer, so a dialog
                                     // outliving the screen does nothing.
                                     if (auto self = weak.lock()) self->jumpTo(dialog);
                                 })},
               kit::AlertStyle::textInput());
}

void RecordPageViewController::jumpTo(ui::AlertView& dialog) {
    auto field = dialog.textFieldAtIndex(0);
    // A missing text field reads as empty text; any entry outside 1..pageCount_ ends in the range
    // message.
    std::int64_t n = paging::jumpEntry(field ? field->text() : "");
    if (n >= 1 && n <= pageCount_) {
        if (n == pageIndex_) return kit::alert("跳转", "已经跳转到本页！", {"OK"});
        // Checked after the range test, so a busy screen drops even a valid page number.
        if (busy() || !kit::reachableOrAlert()) return;
        pageIndex_ = n;
        fetch();
        return;
    }
    // With no pages (pageCount_ 0) this asks for a number between 1 and 0, and no entry can pass.
    kit::alert("跳转", "请输入1~" + std::to_string(pageCount_) + "之间的数字！", {"OK"});
}

void RecordPageViewController::browsePage() {
    // Browsing starts at the page's first question and needs a loaded page and no removal under
    // way.
    if (busy() || testsList_.empty() || !browseButton_->isEnabled()) return;
    openAt(0);
}

void RecordPageViewController::openAt(size_t question) {
    if (question >= testsList_.size()) return;
    // The pager spans the whole page so the answering screen can move between its questions,
    // starting at the chosen one.
    auto pager = std::make_shared<TestPager>(testsList_);
    pager->currentTest = testsList_[question];
    pushExamming(*this, {.testPager = pager,
                         .originalMode = ExamMode::Reading,
                         .redoMode = ExamMode::Practice,
                         .chapterName = texts().chapterName,
                         .testsJSON = testsJSON_,
                         .functionState = texts().functionState,
                         .isAllow = false});
}

std::optional<size_t> RecordPageViewController::questionOfRow(size_t row) const {
    // Rows waiting for their removal are gone from rows, not from testsList_.
    std::set<std::string> removed;
    // Only while removing_ are the ids in deleteList_ skipped; e.g. questions A, B, C with B being
    // removed map row 1 to index 2 (C).
    if (removing_) removed.insert(deleteList_.begin(), deleteList_.end());
    size_t shown = 0;
    for (size_t i = 0; i < testsList_.size(); ++i) {
        if (removed.count(testsList_[i]->AllTestID.value_or(""))) continue;
        if (shown++ == row) return i;
    }
    return std::nullopt;
}

// ---- Table

int RecordPageViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(rows_.size()); }

std::shared_ptr<ui::TableViewCell> RecordPageViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    const std::string kCell = texts().cell;
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    // Batch mode indents the content by 50 instead of 10 to leave room for the selection marks,
    // and narrows the text width to match.
    double width = tv.bounds().width() - (batchMode_ ? 60 : 20);
    recordrows::fillQuestionCell(*cell, rows_.at(static_cast<size_t>(ip.row)), batchMode_ ? 50 : 10, width);
    return cell;
}

std::optional<double> RecordPageViewController::heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    if (index >= rows_.size()) return std::nullopt;
    // Same width as the cell, so the height fits the text laid out there; a row out of range gets
    // no height from here.
    return recordrows::questionRowHeight(rows_.at(index), tv.bounds().width() - (batchMode_ ? 60 : 20));
}

void RecordPageViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    if (batchMode_) {
        // Selecting one row selects every row with the same question id, so a question is chosen
        // as a whole.
        selectRowsLike(index, true);
        return refreshCount();
    }
    tv.deselectRowAtIndexPath(ip, true);
    // Outside batch mode a tap opens the answering screen at that row's question.
    if (auto q = questionOfRow(index)) openAt(*q);
}

void RecordPageViewController::didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (!batchMode_) return;
    selectRowsLike(static_cast<size_t>(ip.row), false);
    refreshCount();
    // Something is now unselected, so the button offers select-all again.
    selectAllButton_->setTitle("全选");
}

void RecordPageViewController::selectRowsLike(size_t row, bool on) {
    if (row >= rows_.size()) return;
    const Value aid = rows_.at(row)["AID"];
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)["AID"] != aid) continue;
        ui::IndexPath ip{0, static_cast<int>(i)};
        if (on)
            myTableView_->selectRowAtIndexPath(ip, false);
        else
            myTableView_->deselectRowAtIndexPath(ip, false);
    }
}

void RecordPageViewController::refreshCount() {
    size_t n = myTableView_->indexPathsForSelectedRows().size();
    btnBatchRemove2_->setTitle("移除(" + std::to_string(n) + ")");
    // The count is of selected rows; the title becomes "取消全选" only when every row is selected and
    // "全选" when none is, and is left as it was in between.
    if (n > 0 && n == rows_.size()) selectAllButton_->setTitle("取消全选");
    if (n == 0) selectAllButton_->setTitle("全选");
}

void RecordPageViewController::selectAllItem() {
    bool all = selectAllButton_->title() == "全选";
    for (size_t i = 0; i < rows_.size(); ++i) {
        ui::IndexPath ip{0, static_cast<int>(i)};
        if (all)
            myTableView_->selectRowAtIndexPath(ip, false);
        else
            myTableView_->deselectRowAtIndexPath(ip, false);
    }
    selectAllButton_->setTitle(all ? "取消全选" : "全选");
    refreshCount();
}

void RecordPageViewController::batchRemove() {
    if (busy()) return;
    // A call already in batch mode goes on to the removal.
    if (batchMode_) return batchRemove2();
    batchMode_ = true;
    // Editing shows the selection marks; the reload redraws the cells with the batch indent.
    myTableView_->setEditing(true, true);
    myTableView_->reloadData();
    btnBatchRemove_->setTitle("完成");
    setTitle("批量移除");
    btnBatchRemove2_->setTitle("移除(0)");
    btnBatchRemove2_->setHidden(false);
    selectAllButton_->setTitle("全选");
    navigationItem().setRightBarButtonItem(selectAllButton_);
}

void RecordPageViewController::batchRemove2() {
    if (busy() || !batchMode_) return;
    // The rows as they were, for cancelRemoval to put back.
    originalArray_ = rows_;
    deleteList_.clear();
    std::set<std::string> chosen;
    for (const auto& ip : myTableView_->indexPathsForSelectedRows())
        if (static_cast<size_t>(ip.row) < rows_.size())
            chosen.insert(rows_.at(static_cast<size_t>(ip.row))["AID"].stringValue());
    // Keeps the unchosen rows and collects each chosen id once, in row order: AIDs a, b, a, c with
    // rows 0, 2 and 3 selected give kept b and deleteList_ a, c, and the dialog asks about 2.
    Value kept = Value::array();
    for (const auto& row : rows_.items()) {
        std::string aid = row["AID"].stringValue();
        if (!chosen.count(aid)) {
            kept.push_back(row);
        } else if (std::find(deleteList_.begin(), deleteList_.end(), aid) == deleteList_.end()) {
            deleteList_.push_back(aid);
        }
    }
    rows_ = kept;
    // Nothing selected: the rows go back and batch mode ends without a request.
    if (deleteList_.empty()) return cancelRemoval();
    auto weak = weakSelf<RecordPageViewController>();
    kit::alert("确认", "您确定要移除（" + std::to_string(deleteList_.size()) + "）题吗？（移除后将不可恢复）",
               kit::AlertButton("取消",
                                [weak] {
                                    if (auto self = weak.lock()) self->cancelRemoval();
                                }),
               {kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) {
                       // An unreachable network at confirmation puts the rows back as if
                       // cancelled.
                       if (!kit::reachableOrAlert()) return self->cancelRemoval();
                       // Set before the request so paging, jumps, browsing and removals wait for
                       // removalAnswered.
                       self->removing_ = true;
                       self->requestRemoval();
                   }
               })});
}

void RecordPageViewController::cancelRemoval() {
    rows_ = originalArray_;
    deleteList_.clear();
    restoreNormalInterface();
    myTableView_->reloadData();
}

void RecordPageViewController::restoreNormalInterface() {
    batchMode_ = false;
    btnBatchRemove_->setTitle("批量移除");
    setTitle(listTitle());
    btnBatchRemove2_->setHidden(true);
    navigationItem().setRightBarButtonItem(btnBatchRemove_);
    myTableView_->setEditing(false, true);
}

void RecordPageViewController::commitEditingStyle(ui::TableView& tv, ui::TableViewCellEditingStyle style,
                                                  const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    // A swipe removes one row, only outside batch mode; other rows with the same id stay on
    // display.
    if (busy() || batchMode_ || style != ui::TableViewCellEditingStyle::Delete || index >= rows_.size()) return;
    if (!kit::reachableOrAlert()) return;
    // Only the swiped row's id is sent; the snapshot lets a failure put the row back.
    deleteList_ = {rows_.at(index)["AID"].stringValue()};
    originalArray_ = rows_;
    Value kept = Value::array();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (i != index) kept.push_back(rows_.at(i));
    rows_ = kept;
    tv.deleteRowsAtIndexPaths({ip}, ui::TableViewRowAnimation::Automatic);
    removing_ = true;
    requestRemoval();
}

void RecordPageViewController::removalAnswered(bool ok, const Value& json) {
    removing_ = false;
    // A refusal restores the rows from originalArray_ and leaves batch mode.
    if (!ok) {
        kit::alert(texts().removalTitle, kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        browseButton_->setEnabled(false);
        cancelRemoval();
        return;
    }
    auto weak = weakSelf<RecordPageViewController>();
    // Success keeps the rows without the removed questions; the page is fetched again only once
    // the user confirms this alert, and deleteList_ is held until then.
    kit::alert(texts().removalTitle, "操作成功", std::nullopt, {kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) self->removalSucceeded();
               })});
    restoreNormalInterface();
    myTableView_->reloadData();
}

void RecordPageViewController::removalSucceeded() {
    // Lowered by the number of ids, not rows, and never below 0.
    testsCount_ = std::max<std::int64_t>(0, testsCount_ - static_cast<std::int64_t>(deleteList_.size()));
    deleteList_.clear();
    // Nothing left: the list empties locally and no page is asked for.
    if (testsCount_ == 0) {
        browseButton_->setEnabled(false);
        rows_ = Value::array();
        testsList_.clear();
        myTableView_->reloadData();
        return;
    }
    // Uses the old page total: with 41 questions on 3 pages, removing page 3's only question
    // leaves 40, so page 2 is fetched and showPage then counts 2 pages.
    if (pageIndex_ == pageCount_ && pageIndex_ > 1) --pageIndex_;
    // Fetching again lets questions from later pages move up into the current one.
    fetch();
}
