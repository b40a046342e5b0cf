/*
 * Builds the answer card for the answering screen's run. viewDidLoad copies the pager's questions
 * once into three lists (all, wrong, unanswered), and for each list a map from question style to
 * that style's questions. showQuestions takes one list's styles as the table's sections and its
 * map as dictDataSource_. The table then draws one section per style, each a single row holding
 * that style's numbered buttons in a grid. Tapping a number turns the answering screen to that
 * question and dismisses the card.
 */
#include "practice/answering/QuestionCardViewController.h"

#include <algorithm>
#include <cstdlib>

#include "core/session/ScreenKit.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/TestPager.h"

namespace {
// A null question or one without a style gets the same static empty string, so all such questions
// form one group; the static keeps the returned reference valid.
const std::string& styleOf(const Questions::Ptr& q) {
    static const std::string none;
    return q && q->style ? *q->style : none;
}
}  // namespace

// The title bar shows this controller's item, which goes before the views do.
QuestionCardViewController::~QuestionCardViewController() {
    if (navBar_) navBar_->setItems({});
}

void QuestionCardViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::bounds());
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setIdentifier("questionCard");
    double w = root->bounds().width(), h = root->bounds().height();
    auto weak = weakSelf<QuestionCardViewController>();
    // The title bar lies right under the status bar, as every screen's does; the filters below it.
    const double filterY = kit::kBarsHeight + 6, listY = filterY + 34;

    // Made in the order they lie, the table lowest.
    contentTableVC_ = root->add<ui::TableView>(ui::Rect{0, listY, w, h - listY});
    contentTableVC_->setIdentifier("cardTable");
    contentTableVC_->separatorStyle = ui::TableView::SeparatorStyle::None;
    // Rows are not selectable; only the buttons drawn inside a row respond to touches.
    contentTableVC_->allowsSelection = false;

    // Indexes 0, 1 and 2 match the filters in segSwitch; viewDidLoad adds counts to these titles.
    trainSegmented_ = root->add<ui::SegmentedControl>(std::vector<std::string>{"全部", "答错", "未答"});
    trainSegmented_->setFrame({10, filterY, w - 20, 30});
    trainSegmented_->setIdentifier("trainSegmented");
    trainSegmented_->addTarget(weak, ui::ValueChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->segSwitch();
    });
    // Shares the practice filters' frame: viewDidLoad shows only one of the two, chosen by whether
    // the run is a test.
    testSegmented_ = root->add<ui::SegmentedControl>(std::vector<std::string>{"全部", "未答"});
    testSegmented_->setFrame({10, filterY, w - 20, 30});
    testSegmented_->setIdentifier("testSegmented");
    testSegmented_->addTarget(weak, ui::ValueChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->segSwitch2();
    });
    for (const auto& s : {trainSegmented_, testSegmented_}) s->setSelectedSegmentIndex(0);

    // The hint line covers the top 24 points of the table's place; when it shows, viewDidLoad
    // moves the table down.
    hintView_ = root->add<ui::View>(ui::Rect{0, listY, w, 24});
    hintView_->setIdentifier("hintView");
    const std::pair<const char*, const char*> hints[] = {
        {"testcard_green_btn", "答对"}, {"testcard_red_btn", "答错"}, {"testcard_white_btn", "未答"}};
    // Each key takes 96 points: a 16-point picture with its label 20 points to the right. The keys
    // start at x 20, 116 and 212, so they fit in a 320-point width.
    double x = 20;
    for (const auto& [picture, text] : hints) {
        hintView_->add<ui::ImageView>(ui::Rect{x, 4, 16, 16})->setImage(ui::Image::imageNamed(picture));
        auto label = hintView_->add<ui::Label>(ui::Rect{x + 20, 2, 60, 20});
        label->setText(text);
        label->setFont(ui::Font::systemFontOfSize(13));
        x += 96;
    }

    navBar_ = root->add<ui::NavigationBar>(barFrame(w));
    navigationItem().setTitle("答题卡");
    navigationItem().setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->backClick();
        }));
    navBar_->setItems({&navigationItem()});
    setView(root);
}

// Every question goes into the all list and its group. A wrong or unanswered question also goes
// into that list and group, so a right one appears only under all.
void QuestionCardViewController::viewDidLoad() {
    auto exam = examVC_.lock();
    if (exam && exam->testPager())
        for (const auto& q : exam->testPager()->testArray) {
            allQuestions_.push_back(q);
            configQuestion(q, dictAllTest_);
            // A null entry counts as unanswered, so it shows under the unanswered filter as well.
            int state = q ? q->state : Questions::kNotAnswered;
            if (state == Questions::kWrong) {
                wrongQuestions_.push_back(q);
                configQuestion(q, dictWrongTest_);
            } else if (state == Questions::kNotAnswered) {
                notDoneQuestions_.push_back(q);
                configQuestion(q, dictNotTest_);
            }
        }
    // Each title carries its count; for example, 12 questions with 3 wrong give "全部(12)" and
    // "答错(3)".
    auto counted = [](const char* name, size_t n) { return std::string(name) + "(" + std::to_string(n) + ")"; };
    testSegmented_->setTitle(counted("全部", allQuestions_.size()), 0);
    testSegmented_->setTitle(counted("未答", notDoneQuestions_.size()), 1);
    trainSegmented_->setTitle(counted("全部", allQuestions_.size()), 0);
    trainSegmented_->setTitle(counted("答错", wrongQuestions_.size()), 1);
    trainSegmented_->setTitle(counted("未答", notDoneQuestions_.size()), 2);
    bool test = exam && exam->currentMode() == ExamMode::Test;
    testSegmented_->setHidden(!test);
    trainSegmented_->setHidden(test);
    hintView_->setHidden(test);
    if (!test) {
        // Outside test mode the hint line stands above the table.
        ui::Rect f = contentTableVC_->frame();
        // 27 points is the 24-point hint line plus a 3-point gap. The height shrinks by the same
        // amount, so the table's bottom edge stays where it was.
        contentTableVC_->setFrame({f.x(), f.y() + 27, f.width(), f.height() - 27});
    }
    // These are set after the groups are filled; showQuestions then picks the all list and reloads
    // the table.
    contentTableVC_->setDataSource(self<ui::TableViewDataSource>());
    contentTableVC_->setDelegate(self<ui::TableViewDelegate>());
    showQuestions("");
}

ui::Rect QuestionCardViewController::barFrame(double width) {
    return {0, ui::Screen::kStatusBarHeight, width, kit::kBarsHeight - ui::Screen::kStatusBarHeight};
}

void QuestionCardViewController::viewWillAppear(bool) {
    navBar_->setBarStyle(ui::BarStyle::Black);
    navBar_->setFrame(barFrame(view()->bounds().width()));
}

// Any other filter, including the empty one viewDidLoad passes, shows all questions. The section
// names and their map are always taken from the same list, so sections and rows stay consistent.
void QuestionCardViewController::showQuestions(const std::string& filter) {
    if (filter == "答错") {
        arrSection_ = getArrSection(wrongQuestions_);
        dictDataSource_ = dictWrongTest_;
    } else if (filter == "未答") {
        arrSection_ = getArrSection(notDoneQuestions_);
        dictDataSource_ = dictNotTest_;
    } else {
        arrSection_ = getArrSection(allQuestions_);
        dictDataSource_ = dictAllTest_;
    }
    contentTableVC_->reloadData();
}

// An index outside 0 to 2, such as -1 when nothing is selected, falls back to all.
void QuestionCardViewController::segSwitch() {
    static const char* kFilters[] = {"全部", "答错", "未答"};
    int i = trainSegmented_->selectedSegmentIndex();
    showQuestions(i >= 0 && i < 3 ? kFilters[i] : "");
}

// Only index 1 narrows the card to unanswered questions; every other index shows all.
void QuestionCardViewController::segSwitch2() { showQuestions(testSegmented_->selectedSegmentIndex() == 1 ? "未答" : "全部"); }

void QuestionCardViewController::backClick() { dismissViewControllerAnimated(true); }

// The title is the question's 1-based place in the whole run (see numberOf), so button "7" asks
// for index 6. The card dismisses whether or not the answering screen still exists.
void QuestionCardViewController::toExamVC(ui::Button& button) {
    int n = std::atoi(button.currentTitle().c_str());
    if (auto exam = examVC_.lock()) exam->skipTestWithIndex(n - 1);
    dismissViewControllerAnimated(true);
}

// Keeps each style once, in the order first met; styles A, B, A, C give sections A, B, C.
std::vector<std::string> QuestionCardViewController::getArrSection(const std::vector<Questions::Ptr>& list) {
    std::vector<std::string> out;
    for (const auto& q : list)
        if (std::find(out.begin(), out.end(), styleOf(q)) == out.end()) out.push_back(styleOf(q));
    return out;
}

// operator[] creates a style's group on first use, so the map holds one key for each style
// present.
void QuestionCardViewController::configQuestion(const Questions::Ptr& q, Groups& dict) { dict[styleOf(q)].push_back(q); }

// Before the view loads it assumes a width of 320: (320 − 10) / 62 gives 5. The floor of 1 keeps
// the grid and row-height divisions from dividing by zero.
int QuestionCardViewController::buttonsPerLine() const {
    double width = isViewLoaded() ? const_cast<QuestionCardViewController*>(this)->view()->bounds().width() : 320;
    return std::max(1, static_cast<int>((width - kMargin) / kCell));
}

// In a test, right and wrong both get the blue picture, so the card shows only whether a question
// was answered. Practice uses green for right and red for wrong. Any other state, including 0 for
// a null question, gets the white picture.
std::string QuestionCardViewController::pictureFor(ExamMode mode, int state) {
    bool judged = state == Questions::kRight || state == Questions::kWrong;
    if (mode == ExamMode::Test) return judged ? "testcard_blue_btn" : "testcard_white_btn";
    if (state == Questions::kRight) return "testcard_green_btn";
    if (state == Questions::kWrong) return "testcard_red_btn";
    return "testcard_white_btn";
}

// Finds a section's questions through its style name. An out-of-range index, or a style missing
// from the map, returns an empty static list.
const std::vector<Questions::Ptr>& QuestionCardViewController::section(int s) const {
    static const std::vector<Questions::Ptr> none;
    if (s < 0 || s >= static_cast<int>(arrSection_.size())) return none;
    auto it = dictDataSource_.find(arrSection_[static_cast<size_t>(s)]);
    return it == dictDataSource_.end() ? none : it->second;
}

// The number is the question's place in the whole run, not in the filtered list, so it is the same
// under every filter.
int QuestionCardViewController::numberOf(const Questions::Ptr& q) const {
    auto it = std::find(allQuestions_.begin(), allQuestions_.end(), q);
    return static_cast<int>(it - allQuestions_.begin()) + 1;
}

int QuestionCardViewController::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(arrSection_.size()); }

int QuestionCardViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

// Cells are reused by style name, so the old buttons are removed first; otherwise a reused cell
// would keep another filter's numbers.
std::shared_ptr<ui::TableViewCell> QuestionCardViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                     const ui::IndexPath& ip) {
    const std::string& style = arrSection_[static_cast<size_t>(ip.section)];
    auto cell = tv.dequeueReusableCellWithIdentifier(style);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, style);
    for (const auto& v : std::vector<ui::View::Ptr>(cell->contentView().subviews())) v->removeFromSuperview();
    auto exam = examVC_.lock();
    ExamMode mode = exam ? exam->currentMode() : ExamMode::Practice;
    auto current = exam && exam->testPager() ? exam->testPager()->currentTest : nullptr;
    int perLine = buttonsPerLine();
    auto weak = weakSelf<QuestionCardViewController>();
    const auto& list = section(ip.section);
    for (size_t k = 0; k < list.size(); ++k) {
        const auto& q = list[k];
        // With 5 buttons per line, k = 7 lands in column 2, row 1: x = 2·62+10 = 134 and y = 62+10
        // = 72. A 52-point button in a 62-point place leaves a 10-point gap.
        double x = static_cast<double>(static_cast<int>(k) % perLine) * kCell + kMargin;
        double y = static_cast<double>(static_cast<int>(k) / perLine) * kCell + kMargin;
        auto b = cell->contentView().add<ui::Button>(ui::Button::Type::Custom, ui::Rect{x, y, kButton, kButton});
        b->titleLabel().setFont(ui::Font::systemFontOfSize(15));
        b->setTitle(std::to_string(numberOf(q)));
        b->setTitleColor(q == current ? ui::Color::blackColor() : ui::Color::lightGrayColor());
        b->setBackgroundImage(ui::Image::imageNamed(pictureFor(mode, q ? q->state : 0)));
        b->addTarget(weak, ui::TouchUpInside, [weak](ui::Control& c) {
            if (auto self = weak.lock()) self->toExamVC(static_cast<ui::Button&>(c));
        });
    }
    return cell;
}

std::optional<double> QuestionCardViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    int n = static_cast<int>(section(ip.section).size());
    // 12 questions at 5 per line give (11/5)·62 + 72 = 196. For an empty section, −1/5 truncates
    // to 0, which gives 72.
    return static_cast<double>((n - 1) / buttonsPerLine()) * kCell + 72;
}

std::optional<double> QuestionCardViewController::heightForHeaderInSection(ui::TableView&, int) { return 44; }

// The header is a background pill sized to the measured text, with the label 15 points in from its
// left. A line fills the width left to the right of the pill.
ui::View::Ptr QuestionCardViewController::viewForHeaderInSection(ui::TableView& tv, int s) {
    const std::string& name = arrSection_[static_cast<size_t>(s)];
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, tv.bounds().width(), 44});
    header->setBackgroundColor(ui::Color::whiteColor());
    ui::Font font = ui::Font::systemFontOfSize(14);
    double textWidth = ui::TextMeasure::sizeWithFont(name, font).width;
    auto back = header->add<ui::ImageView>(ui::Rect{10, 3, textWidth + 30, 30});
    if (auto picture = ui::Image::imageNamed("testcard_text_background"))
        back->setImage(picture->resizableImageWithCapInsets({12, 14, 12, 14}));  // the caps leave the 30-point picture a middle
    auto label = header->add<ui::Label>(ui::Rect{25, 3, textWidth, 30});
    label->setFont(font);
    label->setText(name);
    double lineX = 10 + textWidth + 30;
    // The max keeps the line's width from going negative when the name is wider than the table.
    auto line = header->add<ui::ImageView>(ui::Rect{lineX, 14, std::max(0.0, tv.bounds().width() - 10 - lineX), 7});
    if (auto picture = ui::Image::imageNamed("testcard_line"))
        line->setImage(picture->resizableImageWithCapInsets({0, 0, 0, 10}));
    return header;
}
