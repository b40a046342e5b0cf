/*
 * Two steps of setting up a mock exam. Step 1 reads the stored chapter tree and lists each child
 * of a top-level node as a subject, all checked at first. The user unchecks subjects or toggles
 * all of them, and 下一步 hands the subject rows to step 2. Step 2 asks SimulationExam for the
 * question styles of the checked subjects and shows each style with a count field, whose text is
 * kept in counts_ by row; it also lifts its buttons above the keyboard. 开始考试 has an
 * ExamTestBuilder build the exam from the counts and subjects, then opens it in test mode.
 */
#include "practice/functions/ExamSettingViewControllers.h"

#include <algorithm>

#include "core/net/ServerReply.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/answering/TestPager.h"

using os::Value;

namespace {
constexpr const char* kCheckAll = "全选";
constexpr const char* kUncheckAll = "取消全选";
constexpr const char* kMockExam = "模拟考试";

// The view of a step: its table, and a button at each side below it (left first).
struct StepViews {
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<ui::Button> left, right;
};

template <class Screen>
StepViews makeStepViews(Screen& screen, const char* tableId, const char* leftTitle, const char* leftId,
                        void (Screen::*leftAction)(), const char* rightTitle, const char* rightId,
                        void (Screen::*rightAction)()) {
    screen.setTitle(kMockExam);
    ui::View::Ptr v = screen.view();
    v->setBackgroundColor(ui::Color::whiteColor());
    double w = v->bounds().width(), h = v->bounds().height();
    StepViews out;
    out.table = v->add<ui::TableView>(kit::contentFrame(*v, 50));
    out.table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    out.table->setIdentifier(tableId);
    out.table->setDataSource(screen.template self<ui::TableViewDataSource>());
    out.table->setDelegate(screen.template self<ui::TableViewDelegate>());
    auto weak = screen.template weakSelf<Screen>();
    auto button = [&](const char* title, const char* id, double x, void (Screen::*action)()) {
        // Buttons are 140 by 40 and sit 45 points above the bottom. The right one starts 150 from
        // the right edge, for example at x 170 in a 320-wide view.
        auto b = v->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(x, h - 45, 140, 40));
        b->setTitle(title);
        b->setIdentifier(id);
        // The control is given the weak reference as its target, and the action calls the given
        // member function on the screen.
        b->addTarget(weak, ui::TouchUpInside, [&screen, action](ui::Control&) { (screen.*action)(); });
        return b;
    };
    out.left = button(leftTitle, leftId, 10, leftAction);
    out.right = button(rightTitle, rightId, w - 150, rightAction);
    return out;
}
}  // namespace

// ---- Step 1

std::shared_ptr<Chapter> ExamSetting1ViewController::chapterBll() {
    // Created on first use only, with this screen as delegate, so the tree's reply reaches
    // didGetNavigation.
    if (!chapterBll_) {
        chapterBll_ = std::make_shared<Chapter>();
        chapterBll_->setDelegate(self<ChapterDelegate>());
    }
    return chapterBll_;
}

void ExamSetting1ViewController::viewDidLoad() {
    auto views = makeStepViews(*this, "subjectTable", kUncheckAll, "btnSelect", &ExamSetting1ViewController::cancelCheckAll,
                               "下一步", "btnNext", &ExamSetting1ViewController::nextSetting);
    mytableview_ = views.table;
    btnSelect_ = views.left;

    // didDeselect_ counts unchecked rows. It starts at 0 because every subject row starts checked,
    // which matches the 取消全选 title.
    didDeselect_ = 0;
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    // Cleared here because didGetNavigation appends to it.
    sbjArr_.clear();
    chapterBll()->getLocalNavigation();
}

void ExamSetting1ViewController::didGetNavigation(bool ok, const Value& json) {
    if (!ok) {
        kit::alert("提示", os::Bundle::localizedString("nodataMessage"), {"确定"});
        return;
    }
    listData_ = json["Body"];
    // The tree is not filtered. Every object child of a top-level node whose Childs is an array
    // becomes a row named after both; for example, top node A with child x gives (A)x.
    for (const auto& top : listData_.items()) {
        if (!top.isObject() || !top["Childs"].isArray()) continue;
        for (const auto& child : top["Childs"].items()) {
            if (!child.isObject()) continue;
            sbjArr_.push_back(
                Value::object({{"subjectId", child["ID"]},
                               {"subjectName", "(" + top["Name"].stringValue() + ")" + child["Name"].stringValue()},
                               {"isChecked", 1}}));
        }
    }
    mytableview_->reloadData();
}

int ExamSetting1ViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(sbjArr_.size()); }

std::shared_ptr<ui::TableViewCell> ExamSetting1ViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                     const ui::IndexPath& ip) {
    static const std::string kCell = "SimpleTableIdentifier";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    const Value& row = sbjArr_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(kit::shownText(row["subjectName"].stringValue()));
    cell->textLabel().setNumberOfLines(0);
    cell->setAccessoryType(row["isChecked"].boolValue() ? ui::TableViewCell::AccessoryType::Checkmark
                                                        : ui::TableViewCell::AccessoryType::None);
    return cell;
}

// A name wider than 280 points in the 20-point system font gets a 60-point row. Other rows, and
// rows out of range, get 44.
std::optional<double> ExamSetting1ViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= sbjArr_.size()) return 44;
    std::string name = sbjArr_[static_cast<size_t>(ip.row)]["subjectName"].stringValue();
    if (name.empty()) return 44;
    return ui::TextMeasure::lineWidth(name, ui::Font::systemFontOfSize(20)) > 280 ? 60 : 44;
}

void ExamSetting1ViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= sbjArr_.size()) return;
    Value& row = sbjArr_[static_cast<size_t>(ip.row)];
    // Unchecking counts up and offers 全选. Checking counts down, and 取消全选 comes back only when no
    // row is left unchecked. For example, with two rows unchecked, rechecking one keeps 全选 and
    // rechecking the other brings back 取消全选.
    if (row["isChecked"].boolValue()) {
        row.set("isChecked", 0);
        ++didDeselect_;
        btnSelect_->setTitle(kCheckAll);
    } else {
        row.set("isChecked", 1);
        if (--didDeselect_ == 0) btnSelect_->setTitle(kUncheckAll);
    }
    tv.reloadRowsAtIndexPaths({ip}, ui::TableViewRowAnimation::Automatic);
}

void ExamSetting1ViewController::cancelCheckAll() {
    // The button's current title picks the action, and didDeselect_ is set to match: either every
    // row is unchecked or none is.
    bool uncheck = btnSelect_->titleForState(ui::StateNormal) == kUncheckAll;
    for (auto& row : sbjArr_) row.set("isChecked", uncheck ? 0 : 1);
    didDeselect_ = uncheck ? static_cast<int>(sbjArr_.size()) : 0;
    btnSelect_->setTitle(uncheck ? kCheckAll : kUncheckAll);
    mytableview_->reloadData();
}

void ExamSetting1ViewController::nextSetting() {
    // At least one subject must be checked.
    if (mockexam::checkedIds(sbjArr_).empty()) {
        kit::alert("提示", "您还没有选择科目，请您至少选择一项科目", {"确定"});
        return;
    }
    auto next = ScreenRegistry::instantiateAs<ExamSetting2ViewController>(ExamSetting2ViewController::kIdentifier);
    // If the registry yields no step 2 screen, nothing happens.
    if (!next) return;
    next->setSbjArr(sbjArr_);
    ScreenRegistry::push(*this, next);
}

// ---- Step 2

std::shared_ptr<SimulationExam> ExamSetting2ViewController::simulationExamBll() {
    if (!simulationExamBll_) {
        simulationExamBll_ = std::make_shared<SimulationExam>();
        simulationExamBll_->setDelegate(self<SimulationExamDelegate>());
    }
    return simulationExamBll_;
}

void ExamSetting2ViewController::viewDidLoad() {
    auto views = makeStepViews(*this, "styleTable", "上一步", "btnPrevious", &ExamSetting2ViewController::previous,
                               "开始考试", "btnStart", &ExamSetting2ViewController::startExam);
    mytableview_ = views.table;
    btnPrevious_ = views.left;
    btnStart_ = views.right;

    // The request names the current subject and the checked subject IDs as mockexam::joined gives
    // them. The styles come back in didGetSbjsStyle.
    simulationExamBll()->getSbjsStyle(QBHelper::getSubjectEName(), mockexam::joined(mockexam::checkedIds(sbjArr_)));

    // A tap on the table ends editing; the rows still get their taps.
    auto weak = weakSelf<ExamSetting2ViewController>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->view()->endEditing(true);
    });
    // Touches still reach the table, so tapping a row both ends editing and counts as a row tap.
    tap->setCancelsTouchesInView(false);
    mytableview_->addGestureRecognizer(tap);
}

void ExamSetting2ViewController::viewWillAppear(bool) {
    // The navigation bar is shown again, without animation, each time this screen appears.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // The keyboard observer is registered against this token, which viewWillDisappear resets.
    keyboardWatch_ = std::make_shared<int>(0);
    auto weak = weakSelf<ExamSetting2ViewController>();
    ui::Keyboard::addObserver(keyboardWatch_, [weak](const ui::KeyboardChange& change) {
        if (auto self = weak.lock()) self->keyboardChanged(change);
    });
}

void ExamSetting2ViewController::viewWillDisappear(bool) { keyboardWatch_.reset(); }

void ExamSetting2ViewController::didGetSbjsStyle(bool ok, const Value& json) {
    const Value& body = json["Body"];
    // A null Body is not malformed; a non-array Body, or any style that is not an object, is.
    // items() is only reached when Body is an array.
    bool malformed = !body.isNull() && (!body.isArray() || std::any_of(body.items().begin(), body.items().end(),
                                                                       [](const Value& s) { return !s.isObject(); }));
    // Styles the screen cannot read are as good as no reply; a refusal says why.
    if (!ServerReply::answered(json) || malformed) {
        // failureText of an empty Value serves as the fallback when the reply carries no failure
        // text.
        kit::alert(kMockExam, kit::failureText(json, kit::failureText(Value())), {"确定"});
        return;
    }
    // A reply that is answered and well formed but not ok leaves the table empty without an alert.
    if (!ok) return;
    styleList_ = body.items();
    // Each style gets one empty count, so a new style list discards any counts already typed.
    counts_.assign(styleList_.size(), "");
    mytableview_->reloadData();
}

int ExamSetting2ViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(styleList_.size()); }

std::shared_ptr<ui::TableViewCell> ExamSetting2ViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                     const ui::IndexPath& ip) {
    static const std::string kCell = "ExamSetting2TableViewCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
        // A new cell gets its label and count field once; both are found again by tag when the
        // cell is reused.
        cell->selectionStyle = ui::TableViewCell::SelectionStyle::None;
        auto label = cell->contentView().add<ui::Label>(ui::Rect(10, 7, 200, 30));
        label->setTag(kStyleLabelTag);
        auto field = cell->contentView().add<ui::TextField>(ui::Rect(220, 7, 80, 30));
        field->setTag(kCountFieldTag);
        field->setAutoresizingMask(ui::FlexibleLeftMargin);  // at the row's right end, however wide
        field->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
        field->keyboardType = ui::KeyboardType::NumberPad;
        field->setPlaceholder("0");
        field->setDelegate(self<ui::TextFieldDelegate>());
    }
    size_t row = static_cast<size_t>(ip.row);
    if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView().viewWithTag(kStyleLabelTag)))
        label->setText(kit::shownText(styleList_.at(row)["Style1"].stringValue()));
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(cell->contentView().viewWithTag(kCountFieldTag))) {
        // The count belongs to the style, not to the cell, which is reused as rows scroll.
        field->setText(row < counts_.size() ? counts_[row] : "");
        field->setIdentifier("count" + std::to_string(row));
    }
    return cell;
}

std::optional<size_t> ExamSetting2ViewController::rowOf(const ui::TextField& tf) const {
    // Walks up from the field to its enclosing cell and asks the table for that cell's row.
    // Returns nullopt when the field is in no cell the table knows.
    for (auto* v = tf.superview(); v; v = v->superview())
        if (auto* cell = dynamic_cast<ui::TableViewCell*>(v))
            if (auto ip = mytableview_->indexPathForCell(*cell)) return static_cast<size_t>(ip->row);
    return std::nullopt;
}

void ExamSetting2ViewController::textFieldDidBeginEditing(ui::TextField& tf) {
    // Saves the content size before the keyboard enlarges it; the keyboard's finished hide
    // restores it.
    tableViewContentSize_ = mytableview_->contentSize();
    firstResponder_ = rowOf(tf);
    scrollToEditedRow();
}

void ExamSetting2ViewController::textFieldDidEndEditing(ui::TextField& tf) {
    // Stores the field's final text for its row; a field whose row cannot be found is ignored.
    if (auto row = rowOf(tf); row && *row < counts_.size()) counts_[*row] = tf.text();
}

bool ExamSetting2ViewController::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                               const std::string& replacement) {
    std::string resulting = ui::replaceCharacters(tf.text(), range, replacement);
    // mockexam::acceptsCount judges the text as it would read after the edit.
    if (!mockexam::acceptsCount(resulting, replacement)) return false;
    // Stored on each accepted keystroke, so the count survives if the cell is reused before
    // editing ends.
    if (auto row = rowOf(tf); row && *row < counts_.size()) counts_[*row] = resulting;
    return true;
}

bool ExamSetting2ViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

void ExamSetting2ViewController::scrollToEditedRow() {
    if (!firstResponder_) return;
    ui::Rect r = mytableview_->rectForRowAtIndexPath({0, static_cast<int>(*firstResponder_)});
    // Scrolls so the row's top sits one row height below the table's top, and a row at y 0 stays
    // put. For example, a 44-point row at y 132 scrolls to offset 88.
    if (r.origin.y != 0) mytableview_->setContentOffset({0, r.origin.y - r.height()}, true);
}

void ExamSetting2ViewController::standAbove(double keyboardTop) {
    auto v = view();
    // Buttons sit 45 points above the keyboard's top or the view's bottom, whichever is higher,
    // and the table ends 5 points above them with a height never below zero. For example, in a
    // 480-high view with the keyboard's top at 264, the buttons go to 219.
    const double buttonsY = std::min(keyboardTop, v->bounds().height()) - 45;
    for (const auto& b : {btnPrevious_, btnStart_})
        b->setFrame({b->frame().x(), buttonsY, b->frame().width(), b->frame().height()});
    const ui::Rect table = mytableview_->frame();
    mytableview_->setFrame({table.x(), table.y(), table.width(), std::max(0.0, buttonsY - 5 - table.y())});
}

void ExamSetting2ViewController::keyboardChanged(const ui::KeyboardChange& change) {
    // Handles four phases: keyboard about to show, shown, about to hide and hidden. Only the
    // about-to-show phase checks that this screen is on top.
    if (change.showing && !change.finished) {
        auto nav = navigationController();
        if (!nav || nav->topViewController().get() != this) return;
        keyboardSize_ = change.end.size;
        // 开始考试 stays in reach while a count is typed: the foot rises with the keyboard.
        standAbove(view()->convertRectFromView(change.end, nullptr).y());
        scrollToEditedRow();
    } else if (change.showing) {
        // Once the keyboard is shown, the content grows by its height so the last rows can scroll
        // above it.
        mytableview_->setContentSize({tableViewContentSize_.width, tableViewContentSize_.height + keyboardSize_.height});
    } else if (!change.finished) {
        standAbove(view()->bounds().height());
        mytableview_->setContentOffset({0, 0}, true);
    } else {
        mytableview_->setContentSize(tableViewContentSize_);
    }
}

void ExamSetting2ViewController::startExam() {
    // Ending editing first stores the last typed count through textFieldDidEndEditing before the
    // counts are read.
    view()->endEditing(true);
    auto keywords = mockexam::styleCounts(styleList_, counts_);
    // At least one style needs a count above zero.
    if (std::none_of(keywords.begin(), keywords.end(), [](const StyleCount& k) { return k.Value > 0; })) {
        kit::alert(os::Bundle::localizedString("alertTitle"), "请您设置答题数量，填写完毕后进入考试！", {"确定"});
        return;
    }
    // Reachability is checked only after the counts pass.
    if (!kit::reachableOrAlert()) return;
    ExamTestBuilder builder;
    builder.keywords = std::move(keywords);
    builder.sbjs = mockexam::checkedIds(sbjArr_);
    auto weak = weakSelf<ExamSetting2ViewController>();
    // The builder is local. Its completion holds this screen weakly and drops a reply that arrives
    // after the screen is gone.
    builder.generateTests([weak](bool, const Value& reply, const std::optional<TestBuilder::QuestionList>& tests) {
        if (auto self = weak.lock()) self->examArrived(reply, tests);
    });
}

void ExamSetting2ViewController::examArrived(const Value& reply, const std::optional<TestBuilder::QuestionList>& tests) {
    const std::string noData = os::Bundle::localizedString("nodataMessage");
    // No question list at all shows the reply's failure text, falling back to its message or the
    // no-data text. An empty list shows the no-data text.
    if (!tests) return kit::alert(kMockExam, kit::failureText(reply, kit::messageOr(reply, noData)), {"确定"});
    if (tests->empty()) return kit::alert(kMockExam, noData, {"确定"});
    ExammingSetup setup;
    setup.testPager = std::make_shared<TestPager>(*tests);
    // A mock exam is always handed over as a test named 模拟考试, with no chapter ID.
    setup.originalMode = ExamMode::Test;
    setup.chapterName = kMockExam;
    setup.testsJSON = reply;
    setup.functionState = StudyFunction::MockExam;
    setup.isAllow = true;
    pushExamming(*this, setup);
}

void ExamSetting2ViewController::previous() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
