/*
 * Shows the chapter tree one level per screen and then a chapter's questions a page at a time. The
 * top level reads the local navigation through Chapter and shows the filtered "Body" nodes. Each
 * lower level gets its nodes from its parent through Setup and never reads the tree. A node with
 * children pushes another list screen, and a leaf pushes the detail screen. The detail screen
 * fetches the chapter's questions once, builds one row per question and pages them locally through
 * QuestionListScreen. Its toolbar does nothing until a non-empty list has set loaded_.
 */
#include "practice/functions/FastLearnViewControllers.h"

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "practice/functions/CreateTestsList.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/TestPager.h"

using os::Value;

// ---- The tree

void FastLearnViewController::viewDidLoad() {
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    fastLearnTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    fastLearnTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    fastLearnTableView_->setIdentifier("fastLearnTable");
    fastLearnTableView_->setDataSource(self<ui::TableViewDataSource>());
    fastLearnTableView_->setDelegate(self<ui::TableViewDelegate>());

    softName_ = QBHelper::getSubjectEName();
    // Nodes handed down show at once; with none, the table stays hidden and is only shown by
    // didGetNavigation.
    if (!setup_.arForCopy.empty()) {
        arForTable_ = setup_.arForCopy;
        fastLearnTableView_->reloadData();
    } else {
        fastLearnTableView_->setHidden(true);
        setTitle("快速练习");
    }
    // Only the top level reads the tree; a pushed level has isRequest set and relies on its
    // arForCopy.
    if (!setup_.isRequest) {
        chapterBll_ = std::make_shared<Chapter>();
        chapterBll_->setDelegate(self<ChapterDelegate>());
        chapterBll_->getLocalNavigation();
    }
}

void FastLearnViewController::didGetNavigation(bool ok, const Value& json) {
    if (!ok) {
        // On failure the table stays hidden and the alert text comes from kit::failureText with
        // the "nodataMessage" string.
        kit::alert("快速练习", kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        return;
    }
    arForTable_ = chaptertree::filter(json["Body"]);
    fastLearnTableView_->setHidden(false);
    fastLearnTableView_->reloadData();
}

int FastLearnViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(arForTable_.size()); }

std::shared_ptr<ui::TableViewCell> FastLearnViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "fastLearnListCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    // at() throws on a row past the end rather than reading out of range.
    const Value& node = arForTable_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(node["Name"].stringValue());
    // The detail line is built from the node's "Total", e.g. a Total of 35 shows "共35题".
    cell->detailTextLabel().setText("共" + node["Total"].stringValue() + "题");
    return cell;
}

void FastLearnViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    // The row is deselected first, so even an out-of-range tap leaves no selection behind.
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= arForTable_.size()) return;
    Value node = arForTable_[static_cast<size_t>(ip.row)];
    // A node counts as a branch only if "Childs" is a non-empty array; anything else, including a
    // missing "Childs", is a leaf.
    if (node["Childs"].isArray() && !node["Childs"].empty()) {
        auto next = ScreenRegistry::instantiateAs<FastLearnViewController>(kIdentifier);
        // If the screen cannot be instantiated, the tap does nothing.
        if (!next) return;
        // isRequest keeps the child from reading the tree again, and the children become its rows.
        next->setUp({.isRequest = true, .arForCopy = node["Childs"].items()});
        next->setTitle(node["Name"].stringValue());
        // The back item is set on this screen's navigation item, so the pushed screen shows "返回"
        // to come back here.
        navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
        ScreenRegistry::push(*this, next);
        tv.reloadData();
        return;
    }
    toFastLearnDetail(node);
}

void FastLearnViewController::toFastLearnDetail(const Value& node) {
    auto detail = ScreenRegistry::instantiateAs<FastLearnDetailViewController>(FastLearnDetailViewController::kIdentifier);
    if (!detail) return;
    // testsCount starts as the node's "Total"; initFastLearnData replaces it with the number of
    // rows that actually load.
    detail->setUp({.softname = softName_,
                   .chapterid = node["ID"].stringValue(),
                   .navTitle = node["Name"].stringValue(),
                   .testsCount = node["Total"].intValue()});
    ScreenRegistry::push(*this, detail);
}

// ---- A chapter's questions

FastLearnDetailViewController::FastLearnDetailViewController() : QuestionListScreen("fastLearnDetailCell", 20, 100000) {}

// The base class is built with the "fastLearnDetailCell" cell identifier, 20 points of row padding
// and a text height bound of 100000.
void FastLearnDetailViewController::viewDidLoad() {
    makeListViews();
    // The page is set before the request, so the first cutPage shows page 1.
    pageIndex_ = 1;
    setTitle(setup_.navTitle);
    getChapterTests();
}

void FastLearnDetailViewController::getChapterTests() {
    ChapterTestBuilder builder;
    builder.softname = setup_.softname;
    builder.chapterid = setup_.chapterid;
    auto weak = weakSelf<FastLearnDetailViewController>();
    // Only a weak reference is captured, so a reply that arrives after the screen is gone is
    // dropped.
    builder.chapterTests([weak](bool ok, const Value& reply) {
        if (auto self = weak.lock()) self->testsArrived(ok, reply);
    });
}

void FastLearnDetailViewController::testsArrived(bool ok, const Value& reply) {
    // The body is parsed only on success; a failure or an unparsable body alerts and leaves
    // earlier rows and loaded_ unchanged.
    auto tests = ok ? TestBuilder::changeJSonToTestArrayByDB(reply["Body"]) : std::nullopt;
    if (!ok || !tests) {
        return kit::alert(setup_.navTitle, kit::failureText(reply, os::Bundle::localizedString("nodataMessage")), {"OK"});
    }
    testsList_ = std::move(*tests);
    // The whole reply is kept so pageJSON can later cut its "Body" down to the page on display.
    testsJSON_ = reply;
    // The questions are already stored here, but when the check fails nothing is shown and loaded_
    // stays unset.
    if (!kit::reachableOrAlert()) return;
    // An empty chapter alerts and never sets loaded_, so every toolbar action stays inert.
    if (testsList_.empty()) return kit::alert("快速学习", os::Bundle::localizedString("nodataMessage"), {"OK"});
    chapterTestArray_.clear();
    // Row i is built from question i, so a single index range can cut both arrays in step.
    for (const auto& q : testsList_) chapterTestArray_.push_back(CreateTestsList::analysisListItem(*q));
    initFastLearnData();
}

void FastLearnDetailViewController::initFastLearnData() {
    loaded_ = true;
    setup_.testsCount = static_cast<std::int64_t>(chapterTestArray_.size());
    pageCount_ = paging::pageCount(setup_.testsCount);
    cutPage();
}

void FastLearnDetailViewController::cutPage() {
    // Cutting the same [first, end) range from both arrays keeps row i and question i matched for
    // didSelectRowAtIndexPath.
    auto [first, end] = paging::pageRange(chapterTestArray_.size(), pageIndex_);
    Value::Array rows(chapterTestArray_.begin() + static_cast<std::ptrdiff_t>(first),
                      chapterTestArray_.begin() + static_cast<std::ptrdiff_t>(end));
    TestBuilder::QuestionList questions(testsList_.begin() + static_cast<std::ptrdiff_t>(first),
                                        testsList_.begin() + static_cast<std::ptrdiff_t>(end));
    showRows(std::move(rows), std::move(questions));
    setToolBarPageButton();
}

void FastLearnDetailViewController::previousPage() {
    if (!loaded_) return;
    if (pageIndex_ <= 1) return kit::alert(setup_.navTitle, "已经是第一页了！", {"OK"});
    --pageIndex_;
    cutPage();
}

void FastLearnDetailViewController::nextPage() {
    if (!loaded_) return;
    if (pageIndex_ >= pageCount_) return kit::alert(setup_.navTitle, "已经是最后一页了！", {"OK"});
    ++pageIndex_;
    cutPage();
}

void FastLearnDetailViewController::fastPaging() {
    if (!loaded_) return;
    auto weak = weakSelf<FastLearnDetailViewController>();
    // The base dialog accepts only 1..pageCount_ and rejects the current page before this callback
    // runs.
    showJumpDialog("已经跳转到本页", [weak](std::int64_t n) {
        if (auto self = weak.lock()) {
            self->pageIndex_ = n;
            self->cutPage();
        }
    });
}

void FastLearnDetailViewController::browsePage() {
    // Browsing opens the page's first question.
    if (loaded_ && !pageQuestions().empty()) pushToExamingVC(pageQuestions().front());
}

Value FastLearnDetailViewController::pageJSON() const {
    // The reply is copied and only its "Body" is swapped, so its other fields pass through
    // unchanged.
    Value out = testsJSON_;
    out.set("Body", TestBuilder::cutPaperToQuestions(testsJSON_["Body"], pageQuestions()));
    return out;
}

void FastLearnDetailViewController::pushToExamingVC(const Questions::Ptr& question) {
    ExammingSetup setup;
    // The pager holds only this page's questions, starting at the chosen one.
    setup.testPager = std::make_shared<TestPager>(pageQuestions());
    setup.testPager->currentTest = question;
    // The page opens for reading, and a redo runs it as a test.
    setup.originalMode = ExamMode::Reading;
    setup.redoMode = ExamMode::Test;
    setup.chapterName = "快速学习";
    setup.testsJSON = pageJSON();
    setup.isAllow = false;
    pushExamming(*this, setup);
}
