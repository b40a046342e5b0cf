/*
 * Sends a keyword to the server through SearchTest and shows each page of hits as question rows
 * from QuestionListScreen. Each page move asks the server again. pageIndex_ changes as soon as a
 * page is asked for and falls back to shownPage_ when the request fails, while findContent_ and
 * shownPage_ change only when hits arrive. The table and toolbar stay hidden until the first page
 * with hits. A long press remembers the row under the finger and offers an action sheet. Choosing
 * its item posts that row's "AID" to MyFavorite, and didAddfavour reports the result.
 */
#include "practice/functions/FindTestViewController.h"

#include "core/net/ServerReply.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "practice/functions/CreateTestsList.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/TestPager.h"

using os::Value;

namespace {
constexpr const char* kTitle = "查找试题";
constexpr double kSearchBarHeight = 44;
}  // namespace

// The base class is built with the "testCell" cell identifier, 34 points of row padding and a text
// height bound of 1000.
FindTestViewController::FindTestViewController() : QuestionListScreen("testCell", 34, 1000) {}

void FindTestViewController::viewDidLoad() {
    auto v = view();
    makeListViews();
    double w = v->bounds().width();
    findContentField_ = v->add<ui::SearchBar>(kit::contentStrip(*v, kSearchBarHeight));
    findContentField_->setAutoresizingMask(ui::FlexibleWidth);
    findContentField_->setDelegate(self<ui::SearchBarDelegate>());
    // The list below the search bar.
    ui::Rect list = kit::contentFrame(*v, kToolbarHeight);
    // The list starts kSearchBarHeight lower and is that much shorter, leaving the strip for the
    // search bar.
    tableView()->setFrame({list.x(), list.y() + kSearchBarHeight, list.width(), list.height() - kSearchBarHeight});

    lblHint_ = std::make_shared<ui::Label>(ui::Rect(10, kit::kBarsHeight + kSearchBarHeight + 12, w - 20, 60));
    lblHint_->setNumberOfLines(0);
    lblHint_->setText("温馨提示：您可以输入一个词或用空格隔开的多个词进行模糊搜索\n例如：“医院 临床”");
    // The hint is inserted at index 0, behind the other subviews, and is the only content until
    // hits arrive.
    v->insertSubviewAtIndex(lblHint_, 0);

    setTitle(kTitle);
    bindingLongPress();
    pageIndex_ = 1;
    softName_ = QBHelper::getSubjectEName();
    // Both stay hidden until pageArrived gets a page with hits.
    tableView()->setHidden(true);
    bottomToolbar()->setHidden(true);
}

void FindTestViewController::bindingLongPress() {
    auto weak = weakSelf<FindTestViewController>();
    auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self) return;
        auto& table = *self->tableView();
        // row is empty when the touch is not over any row.
        auto row = table.indexPathForRowAtPoint(g.locationInView(&table));
        if (g.state() == ui::GestureState::Began) {
            // A press that starts on no row offers nothing, and forgets the row of an earlier one.
            self->longPressRow_ = row;
            if (!row) return;
            auto sheet = std::make_shared<ui::ActionSheet>(kTitle, self->self<ui::ActionSheetDelegate>(), "取消", std::nullopt,
                                                           std::vector<std::string>{"收藏本题"});
            sheet->showInView(*self->view());
        } else if (row && self->longPressRow_) {
            self->longPressRow_ = row;
        }
    });
    // kLongPress is 1.0, so the finger must be held for one second.
    press->minimumPressDuration = kLongPress;
    tableView()->addGestureRecognizer(press);
}

void FindTestViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // The cancel button and any other title do nothing.
    if (index != sheet.cancelButtonIndex() && sheet.buttonTitleAtIndex(index) == "收藏本题") postAddfavour();
}

void FindTestViewController::postAddfavour() {
    // Does nothing when there is no remembered row or the row is past the rows now shown, e.g.
    // after a later page with fewer hits.
    if (!longPressRow_ || static_cast<size_t>(longPressRow_->row) >= rows().size()) return;
    if (!kit::reachableOrAlert()) return;
    // The question is identified by the row's "AID"; "StarNum" and "FavTypeID" are fixed for every
    // request.
    Value body = Value::object({{"AppEName", softName_},
                                {"AllTestID", rows()[static_cast<size_t>(longPressRow_->row)]["AID"]},
                                {"StarNum", "3"},
                                {"FavTypeID", "1"}});
    // MyFavorite is created on first use and reused for later requests.
    if (!myFavoriteBll_) {
        myFavoriteBll_ = std::make_shared<MyFavorite>();
        myFavoriteBll_->setDelegate(self<MyFavoriteDelegate>());
    }
    myFavoriteBll_->addfavour(body.toJson());
}

void FindTestViewController::didAddfavour(bool ok, const Value& reply) {
    // On success the alert shows the text from kit::replyText.
    if (ok) return kit::alert("收藏本题", kit::replyText(reply), {"OK"});
    kit::alert("收藏本题", kit::failureText(reply, os::Bundle::localizedString("nodataMessage")), {"OK"});
}

void FindTestViewController::searchBarSearchButtonClicked(ui::SearchBar& sb) {
    sb.resignFirstResponder();
    std::string keyword = sb.text();
    // The keyword is counted with ui::characterCount rather than its byte size, and a count of 1
    // is rejected as too short.
    size_t length = ui::characterCount(keyword);
    if (length == 0) return kit::alert("提示", "请输入关键字", {"OK"});
    if (length == 1) return kit::alert("提示", "关键字不得少于2个汉字", {"OK"});
    // A new search always asks for page 1 and is marked newSearch, which decides how an empty
    // result is handled.
    postFindInfo(keyword, 1, true);
}

void FindTestViewController::postFindInfo(const std::string& keyword, std::int64_t page, bool newSearch) {
    if (!kit::reachableOrAlert()) return;
    // pageIndex_ moves before the reply arrives; pageArrived puts it back when the request fails.
    pageIndex_ = page;
    Value body = Value::object({{"AppEName", softName_},
                                {"SbjIDs", ""},
                                {"Word", keyword},
                                {"PageIndex", std::to_string(page)},
                                {"PageSize", std::to_string(paging::kPageSize)}});
    searchTestBll_ = std::make_shared<SearchTest>();
    auto weak = weakSelf<FindTestViewController>();
    // The keyword, page and flag are captured, so the reply is handled with what was asked for,
    // even if the search bar has changed since.
    searchTestBll_->findTest(body.toJson(), [weak, keyword, page, newSearch](bool ok, const Value& reply) {
        if (auto self = weak.lock()) self->pageArrived(keyword, page, newSearch, ok, reply);
    });
}

void FindTestViewController::pageArrived(const std::string& keyword, std::int64_t page, bool newSearch, bool ok,
                                         const Value& reply) {
    auto tests = ok ? TestBuilder::changeJSonToTestArrayByDB(reply["Body"]) : std::nullopt;
    if (!tests) {
        // Back to the page on display, with its keyword.
        pageIndex_ = shownPage_;
        return kit::alert(kTitle, kit::failureText(reply, os::Bundle::localizedString("unFindTest")), {"OK"});
    }
    if (tests->empty()) {
        // A page move keeps the page asked for; a new search keeps the keyword and page on
        // display, so that paging goes on with them.
        pageIndex_ = newSearch ? shownPage_ : page;
        return kit::alert(kTitle, os::Bundle::localizedString("unFindTest"), {"OK"});
    }
    Value::Array rows;
    for (const auto& q : *tests) rows.push_back(CreateTestsList::analysisListItem(*q));
    showRows(std::move(rows), std::move(*tests));
    findContent_ = keyword;
    shownPage_ = page;
    // "Message" holds the total number of hits and drives both the page count and the title.
    testsCount_ = reply["Message"];
    pageCount_ = paging::pageCount(testsCount_.intValue());
    tableView()->setHidden(false);
    bottomToolbar()->setHidden(false);
    setTitle("“" + findContent_ + "”查找到" + testsCount_.stringValue() + "题");
    setToolBarPageButton();
}

void FindTestViewController::previousPage() {
    // The bounds are checked against pageIndex_, which may be a page that came back empty.
    if (pageIndex_ <= 1) return kit::alert(kTitle, "已经是第一页了！", {"OK"});
    postFindInfo(findContent_, pageIndex_ - 1);
}

void FindTestViewController::nextPage() {
    if (pageIndex_ >= pageCount_) return kit::alert(kTitle, "已经是最后一页了！", {"OK"});
    postFindInfo(findContent_, pageIndex_ + 1);
}

void FindTestViewController::fastPaging() {
    // With fewer than two pages there is nowhere to jump.
    if (pageCount_ < 2) return;
    auto weak = weakSelf<FindTestViewController>();
    showJumpDialog("已经跳转到本页！", [weak](std::int64_t n) {
        // The jump keeps the keyword of the page on display, not what the bar now holds.
        if (auto self = weak.lock()) self->postFindInfo(self->findContent_, n);
    });
}

void FindTestViewController::browsePage() {
    if (!pageQuestions().empty()) pushToExamingVC(pageQuestions().front());
}

void FindTestViewController::pushToExamingVC(const Questions::Ptr& question) {
    ExammingSetup setup;
    setup.testPager = std::make_shared<TestPager>(pageQuestions());
    setup.testPager->currentTest = question;
    setup.originalMode = ExamMode::Reading;
    // The page opens for reading, and a redo runs it as practice. Unlike quick practice, no
    // testsJSON is passed.
    setup.redoMode = ExamMode::Practice;
    setup.functionState = StudyFunction::Search;
    setup.chapterName = "试题查找";
    setup.isAllow = false;
    setup.isFindIn = true;
    pushExamming(*this, setup);
}
