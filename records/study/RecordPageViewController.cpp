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
    return count / kPageSize + (count % kPageSize ? 1 : 0);
}

std::string pageLabel(std::int64_t index, std::int64_t count) {
    return std::to_string(index) + "/" + std::to_string(count) + "页";
}

}  // namespace recordpage

namespace {

constexpr double kToolbarHeight = 44;

}  // namespace

void RecordPageViewController::viewDidLoad() {
    auto v = view();
    double w = v->bounds().width(), h = v->bounds().height();
    myTableView = std::make_shared<ui::TableView>(kit::contentFrame(*v, kToolbarHeight));
    myTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTableView->setIdentifier("myTableView");
    myTableView->allowsMultipleSelectionDuringEditing = true;
    myTableView->setDataSource(self<ui::TableViewDataSource>());
    myTableView->setDelegate(self<ui::TableViewDelegate>());
    v->addSubview(myTableView);

    auto weak = weakSelf<RecordPageViewController>();
    auto act = [weak](void (RecordPageViewController::*method)()) {
        return [weak, method](ui::BarButtonItem&) {
            if (auto self = weak.lock()) ((*self).*method)();
        };
    };
    pageButton = std::make_shared<ui::BarButtonItem>("", ui::BarButtonItem::Style::Bordered,
                                                     act(&RecordPageViewController::fastPaging));
    previousButton = std::make_shared<ui::BarButtonItem>("上一页", ui::BarButtonItem::Style::Bordered,
                                                         act(&RecordPageViewController::previousPage));
    nextButton = std::make_shared<ui::BarButtonItem>("下一页", ui::BarButtonItem::Style::Bordered,
                                                     act(&RecordPageViewController::nextPage));
    browseButton = std::make_shared<ui::BarButtonItem>("浏览", ui::BarButtonItem::Style::Bordered,
                                                       act(&RecordPageViewController::browsePage));
    bottomToolBar = std::make_shared<ui::Toolbar>(ui::Rect(0, h - kToolbarHeight, w, kToolbarHeight));
    bottomToolBar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bottomToolBar->setIdentifier("bottomToolBar");
    bottomToolBar->setItems({pageButton, ui::BarButtonItem::flexibleSpace(), previousButton, nextButton,
                             ui::BarButtonItem::flexibleSpace(), browseButton});
    v->addSubview(bottomToolBar);

    btnBatchRemove = std::make_shared<ui::BarButtonItem>("批量移除", ui::BarButtonItem::Style::Bordered,
                                                         act(&RecordPageViewController::batchRemove));
    navigationItem().setRightBarButtonItem(btnBatchRemove);
    selectAllButton = std::make_shared<ui::BarButtonItem>("全选", ui::BarButtonItem::Style::Bordered,
                                                          act(&RecordPageViewController::selectAllItem));

    btnBatchRemove2 = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect,
                                                   ui::Rect(w - 110, h - kToolbarHeight - 44, 100, 36));
    btnBatchRemove2->setIdentifier("btnBatchRemove2");
    btnBatchRemove2->setTitle("移除(0)");
    btnBatchRemove2->setHidden(true);
    btnBatchRemove2->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
    btnBatchRemove2->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { batchRemove2(); });
    v->addSubview(btnBatchRemove2);
}

void RecordPageViewController::reload() {
    pageIndex = 1;
    myTableView->setHidden(true);
    bottomToolBar->setHidden(true);
    btnBatchRemove->setEnabled(false);
    deleteList.clear();
}

void RecordPageViewController::fetch() { requestPage(); }

void RecordPageViewController::pageArrived(bool ok, const Value& json) {
    if (ok) {
        auto questions = TestBuilder::changeJSonToTestArrayByDB(json["Body"]).value_or(std::vector<Questions::Ptr>{});
        if (!questions.empty()) return showPage(std::move(questions), json);
        pageIndex = shownPage_;
        kit::alert(texts().pagingTitle, os::Bundle::localizedString("nodataMessage"), {"OK"});
        return;
    }
    pageIndex = shownPage_;
    pageFailed(json);
}

void RecordPageViewController::showPage(std::vector<Questions::Ptr> questions, const Value& json) {
    testsList = std::move(questions);
    testsJSON = json;
    rows = Value::array();
    for (const auto& q : testsList) rows.push_back(CreateTestsList::analysisListItem(*q));
    shownPage_ = pageIndex;
    pageCount = recordpage::pageCount(testsCount);
    myTableView->setHidden(false);
    bottomToolBar->setHidden(false);
    btnBatchRemove->setEnabled(true);
    setTitle(listTitle());
    updatePageButton();
    myTableView->reloadData();
}

void RecordPageViewController::updatePageButton() {
    pageButton->setTitle(recordpage::pageLabel(pageIndex, pageCount));
    if (pageCount == 1) pageButton->setEnabled(false);
}

void RecordPageViewController::previousPage() {
    if (busy()) return;
    if (pageIndex <= 1) return kit::alert(texts().pagingTitle, "已经是第一页了！", {"OK"});
    --pageIndex;
    fetch();
}

void RecordPageViewController::nextPage() {
    if (busy()) return;
    // At or past the count: a category count of 0 must not walk into pages that are not there.
    if (pageIndex >= pageCount) return kit::alert(texts().pagingTitle, texts().lastPage, {"OK"});
    ++pageIndex;
    fetch();
}

void RecordPageViewController::fastPaging() {
    if (busy()) return;
    auto weak = weakSelf<RecordPageViewController>();
    kit::alert(texts().jumpTitle, "请输入您要跳转的页码：", {"取消"},
               {kit::AlertButton("跳转",
                                 [weak](ui::AlertView& dialog) {
                                     if (auto self = weak.lock()) self->jumpTo(dialog);
                                 })},
               kit::AlertStyle::textInput());
}

void RecordPageViewController::jumpTo(ui::AlertView& dialog) {
    auto field = dialog.textFieldAtIndex(0);
    std::int64_t n = paging::jumpEntry(field ? field->text() : "");
    if (n >= 1 && n <= pageCount) {
        if (n == pageIndex) return kit::alert("跳转", "已经跳转到本页！", {"OK"});
        if (busy()) return;
        pageIndex = n;
        fetch();
        return;
    }
    kit::alert("跳转", "请输入1~" + std::to_string(pageCount) + "之间的数字！", {"OK"});
}

void RecordPageViewController::browsePage() {
    if (busy() || testsList.empty() || !browseButton->isEnabled()) return;
    openAt(0);
}

void RecordPageViewController::openAt(size_t question) {
    if (question >= testsList.size()) return;
    auto pager = std::make_shared<TestPager>(testsList);
    pager->currentTest = testsList[question];
    pushExamming(*this, {.testPager = pager,
                         .originalMode = ExamMode::Reading,
                         .redoMode = ExamMode::Practice,
                         .chapterName = texts().chapterName,
                         .testsJSON = testsJSON,
                         .functionState = texts().functionState,
                         .isAllow = false});
}

std::optional<size_t> RecordPageViewController::questionOfRow(size_t row) const {
    // Rows waiting for their removal are gone from rows, not from testsList.
    std::set<std::string> removed;
    if (removing_) removed.insert(deleteList.begin(), deleteList.end());
    size_t shown = 0;
    for (size_t i = 0; i < testsList.size(); ++i) {
        if (removed.count(testsList[i]->AllTestID.value_or(""))) continue;
        if (shown++ == row) return i;
    }
    return std::nullopt;
}

// ---- Table

int RecordPageViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(rows.size()); }

std::shared_ptr<ui::TableViewCell> RecordPageViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    const std::string kCell = texts().cell;
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    double width = tv.bounds().width() - (batchMode_ ? 60 : 20);
    recordrows::fillQuestionCell(*cell, rows.at(static_cast<size_t>(ip.row)), batchMode_ ? 50 : 10, width);
    return cell;
}

std::optional<double> RecordPageViewController::heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    if (index >= rows.size()) return std::nullopt;
    return recordrows::questionRowHeight(rows.at(index), tv.bounds().width() - (batchMode_ ? 60 : 20));
}

void RecordPageViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    if (batchMode_) {
        selectRowsLike(index, true);
        return refreshCount();
    }
    tv.deselectRowAtIndexPath(ip, true);
    if (auto q = questionOfRow(index)) openAt(*q);
}

void RecordPageViewController::didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (!batchMode_) return;
    selectRowsLike(static_cast<size_t>(ip.row), false);
    refreshCount();
    selectAllButton->setTitle("全选");
}

void RecordPageViewController::selectRowsLike(size_t row, bool on) {
    if (row >= rows.size()) return;
    const Value aid = rows.at(row)["AID"];
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows.at(i)["AID"] != aid) continue;
        ui::IndexPath ip{0, static_cast<int>(i)};
        if (on)
            myTableView->selectRowAtIndexPath(ip, false);
        else
            myTableView->deselectRowAtIndexPath(ip, false);
    }
}

void RecordPageViewController::refreshCount() {
    size_t n = myTableView->indexPathsForSelectedRows().size();
    btnBatchRemove2->setTitle("移除(" + std::to_string(n) + ")");
    if (n > 0 && n == rows.size()) selectAllButton->setTitle("取消全选");
    if (n == 0) selectAllButton->setTitle("全选");
}

void RecordPageViewController::selectAllItem() {
    bool all = selectAllButton->title() == "全选";
    for (size_t i = 0; i < rows.size(); ++i) {
        ui::IndexPath ip{0, static_cast<int>(i)};
        if (all)
            myTableView->selectRowAtIndexPath(ip, false);
        else
            myTableView->deselectRowAtIndexPath(ip, false);
    }
    selectAllButton->setTitle(all ? "取消全选" : "全选");
    refreshCount();
}

void RecordPageViewController::batchRemove() {
    if (busy()) return;
    if (batchMode_) return batchRemove2();
    batchMode_ = true;
    myTableView->setEditing(true, true);
    myTableView->reloadData();
    btnBatchRemove->setTitle("完成");
    setTitle("批量移除");
    btnBatchRemove2->setTitle("移除(0)");
    btnBatchRemove2->setHidden(false);
    selectAllButton->setTitle("全选");
    navigationItem().setRightBarButtonItem(selectAllButton);
}

void RecordPageViewController::batchRemove2() {
    if (busy() || !batchMode_) return;
    originalArray = rows;
    deleteList.clear();
    std::set<std::string> chosen;
    for (const auto& ip : myTableView->indexPathsForSelectedRows())
        if (static_cast<size_t>(ip.row) < rows.size()) chosen.insert(rows.at(static_cast<size_t>(ip.row))["AID"].stringValue());
    Value kept = Value::array();
    for (const auto& row : rows.items()) {
        std::string aid = row["AID"].stringValue();
        if (!chosen.count(aid)) {
            kept.push_back(row);
        } else if (std::find(deleteList.begin(), deleteList.end(), aid) == deleteList.end()) {
            deleteList.push_back(aid);
        }
    }
    rows = kept;
    if (deleteList.empty()) return cancelRemoval();
    auto weak = weakSelf<RecordPageViewController>();
    kit::alert("确认", "您确定要移除（" + std::to_string(deleteList.size()) + "）题吗？（移除后将不可恢复）",
               kit::AlertButton("取消",
                                [weak] {
                                    if (auto self = weak.lock()) self->cancelRemoval();
                                }),
               {kit::AlertButton("确定", [weak] {
                   auto self = weak.lock();
                   if (!self) return;
                   self->removing_ = true;
                   self->requestRemoval();
               })});
}

void RecordPageViewController::cancelRemoval() {
    rows = originalArray;
    deleteList.clear();
    restoreNormalInterface();
    myTableView->reloadData();
}

void RecordPageViewController::restoreNormalInterface() {
    batchMode_ = false;
    btnBatchRemove->setTitle("批量移除");
    setTitle(listTitle());
    btnBatchRemove2->setHidden(true);
    navigationItem().setRightBarButtonItem(btnBatchRemove);
    myTableView->setEditing(false, true);
}

void RecordPageViewController::commitEditingStyle(ui::TableView& tv, ui::TableViewCellEditingStyle style,
                                                  const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    if (busy() || batchMode_ || style != ui::TableViewCellEditingStyle::Delete || index >= rows.size()) return;
    deleteList = {rows.at(index)["AID"].stringValue()};
    originalArray = rows;
    Value kept = Value::array();
    for (size_t i = 0; i < rows.size(); ++i)
        if (i != index) kept.push_back(rows.at(i));
    rows = kept;
    tv.deleteRowsAtIndexPaths({ip}, ui::TableViewRowAnimation::Automatic);
    removing_ = true;
    requestRemoval();
}

void RecordPageViewController::removalAnswered(bool ok, const Value& json) {
    removing_ = false;
    if (!ok) {
        kit::alert(texts().removalTitle, kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        browseButton->setEnabled(false);
        cancelRemoval();
        return;
    }
    auto weak = weakSelf<RecordPageViewController>();
    kit::alert(texts().removalTitle, "操作成功", std::nullopt, {kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) self->removalSucceeded();
               })});
    restoreNormalInterface();
    myTableView->reloadData();
}

void RecordPageViewController::removalSucceeded() {
    testsCount = std::max<std::int64_t>(0, testsCount - static_cast<std::int64_t>(deleteList.size()));
    deleteList.clear();
    if (testsCount == 0) {
        browseButton->setEnabled(false);
        rows = Value::array();
        testsList.clear();
        myTableView->reloadData();
        return;
    }
    if (pageIndex == pageCount && pageIndex > 1) --pageIndex;
    fetch();
}
