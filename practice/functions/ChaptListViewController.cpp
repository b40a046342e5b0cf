/*
 * Shows one level of a chapter tree as a table and leads from a chosen chapter to its test.
 * viewDidLoad either shows the nodes the opener put in Setup::arForCopy or, for the top list, sets
 * the title and has a Chapter client read the stored tree; that tree reaches didGetNavigation and
 * is pruned by chaptertree::filter. A tapped node with children pushes a fresh instance of this
 * screen holding those children. A leaf asks a ChapterTestBuilder for its test, and testsArrived
 * stores the questions, name, ID and reply in members that pushVC hands to the answering screen.
 */
#include "practice/functions/ChaptListViewController.h"

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/TestPager.h"

using os::Value;

void ChaptListViewController::viewDidLoad() {
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    // Below the status and navigation bars, as every screen of the app.
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("chapterTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());
    // Nodes that are handed over are shown as they are: no tree is read, and the title is left to
    // the opener.
    if (!setup_.arForCopy.empty()) {
        arForTable_ = setup_.arForCopy;
        tableView_->reloadData();
    }
    // With no nodes and isRequest set, the table stays empty and nothing is loaded.
    if (setup_.arForCopy.empty() && !setup_.isRequest) {
        distinguish();
        getLocalNavigation();
    }
}

void ChaptListViewController::distinguish() {
    // examYaTi wins over chapterTest, so with both set the title is 考前押题; with neither set it is
    // 章节练习.
    setTitle(setup_.examYaTi ? "考前押题" : setup_.chapterTest ? "章节测试" : "章节练习");
}

void ChaptListViewController::getLocalNavigation() {
    // A new client is made on each call and kept in chapterBll_; its reply arrives through
    // didGetNavigation.
    chapterBll_ = std::make_shared<Chapter>();
    chapterBll_->setDelegate(self<ChapterDelegate>());
    chapterBll_->getLocalNavigation();
}

void ChaptListViewController::didGetNavigation(bool ok, const Value& json) {
    if (!ok) {
        kit::alert("提示", os::Bundle::localizedString("nodataMessage"), {"确定"});
        return;
    }
    // Only the pruned tree is listed. Top-level nodes need a nonzero Total and children, and an
    // excluded node drops out together with its whole subtree.
    arForTable_ = chaptertree::filter(json["Body"]);
    tableView_->reloadData();
}

int ChaptListViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(arForTable_.size()); }

std::shared_ptr<ui::TableViewCell> ChaptListViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "chapterCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const Value& node = arForTable_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(node["Name"].stringValue());
    cell->textLabel().setTextColor(ui::Color::blackColor());
    // For example, a Total of 35 shows as 共35题.
    cell->detailTextLabel().setText("共" + node["Total"].stringValue() + "题");
    return cell;
}

void ChaptListViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= arForTable_.size()) return;
    Value node = arForTable_[static_cast<size_t>(ip.row)];
    // A node without a Childs key is ignored. An empty Childs array makes the node a leaf, which
    // goes to its test.
    if (!node.contains("Childs")) return;
    if (!node["Childs"].empty()) {
        auto next = ScreenRegistry::instantiateAs<ChaptListViewController>(kIdentifier);
        if (!next) return;
        // Only the mode is passed down. isRequest keeps the child screen from reading the tree,
        // and its title comes from the node's Name.
        next->setUp({.testMode = setup_.testMode, .arForCopy = node["Childs"].items(), .isRequest = true});
        next->setTitle(node["Name"].stringValue());
        // Set on this screen's item because a pushed screen shows its predecessor's back button.
        navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
        ScreenRegistry::push(*this, next);
        return;
    }
    toExamming(node);
}

void ChaptListViewController::toExamming(const Value& node) {
    ChapterTestBuilder builder;
    builder.softname = QBHelper::getSubjectEName();
    builder.chapterid = node["ID"].stringValue();
    // A reply that comes after the list has gone is dropped.
    auto weak = weakSelf<ChaptListViewController>();
    builder.generateTests([weak, node](bool, const Value& reply, const std::optional<TestBuilder::QuestionList>& tests) {
        if (auto self = weak.lock()) self->testsArrived(node, reply, tests);
    });
}

void ChaptListViewController::testsArrived(const Value& node, const Value& reply,
                                           const std::optional<TestBuilder::QuestionList>& tests) {
    // Kept even when the reply brings no questions.
    testsJSON_ = reply;
    if (!kit::reachableOrAlert()) return;
    // No reply (nullopt) and an empty list both end in an alert, using the server's message when
    // kit::messageOr finds one.
    if (!tests || tests->empty()) {
        kit::alert("提示", kit::messageOr(reply, os::Bundle::localizedString("nodataMessage")), {"确定"});
        return;
    }
    // These members must be set before pushVC, which reads them.
    testArray_ = *tests;
    chapterName_ = node["Name"].stringValue();
    chapterID_ = node["ID"].stringValue();
    pushVC();
}

void ChaptListViewController::pushVC() {
    ExammingSetup setup;
    setup.testPager = std::make_shared<TestPager>(testArray_);
    setup.originalMode = setup_.testMode;
    setup.chapterName = chapterName_;
    setup.chapterID = chapterID_;
    setup.testsJSON = testsJSON_;
    setup.isAllow = true;
    // Only ExamMode::Practice counts as chapter practice. Any other mode is handed over as a
    // chapter test, whatever chapterTest or examYaTi say.
    setup.chapterPractice = setup_.testMode == ExamMode::Practice;
    setup.functionState = setup_.testMode == ExamMode::Practice ? StudyFunction::ChapterPractice : StudyFunction::ChapterTest;
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    pushExamming(*this, setup);
}
