/*
 * Provides the shared body of the question list screens: a table of question rows and a bottom
 * toolbar of paging actions. makeListViews builds both, and subclasses supply the actions through
 * virtual overrides. showRows replaces the rows and the page's questions together. Row i and
 * question i must stay matched, because a tap opens pageQuestions_[i]. Each row shows its "Title"
 * and its "AnswerText", and row heights are measured with the same font size.
 */
#include "practice/functions/QuestionListScreen.h"

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "practice/functions/CreateTestsList.h"

using os::Value;

namespace {
constexpr double kFontSize = 14;
const ui::Color kAnswerColor = ui::Color::rgb255(5, 105, 5);
constexpr int kTitleTag = 21;
constexpr int kAnswerTag = 22;
}  // namespace

QuestionListScreen::QuestionListScreen(std::string cellIdentifier, double padding, double maxTextHeight)
    : cellIdentifier_(std::move(cellIdentifier)), padding_(padding), maxTextHeight_(maxTextHeight) {}

void QuestionListScreen::makeListViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    double w = v->bounds().width(), h = v->bounds().height();
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v, kToolbarHeight));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("questionTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());

    bottomToolbar_ = v->add<ui::Toolbar>(ui::Rect(0, h - kToolbarHeight, w, kToolbarHeight));
    bottomToolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    auto weak = weakSelf<QuestionListScreen>();
    // Each button holds a member pointer and a weak self, so a tap calls the subclass override and
    // does nothing once the screen is gone.
    auto item = [weak](const char* title, void (QuestionListScreen::*action)()) {
        return std::make_shared<ui::BarButtonItem>(title, ui::BarButtonItem::Style::Bordered,
                                                   [weak, action](ui::BarButtonItem&) {
                                                       if (auto self = weak.lock()) ((*self).*action)();
                                                   });
    };
    // The page button takes no action; setToolBarPageButton only sets its title.
    pageButton_ = std::make_shared<ui::BarButtonItem>("", ui::BarButtonItem::Style::Plain);
    bottomToolbar_->setItems({item("上一页", &QuestionListScreen::previousPage), ui::BarButtonItem::flexibleSpace(),
                              item("下一页", &QuestionListScreen::nextPage), ui::BarButtonItem::flexibleSpace(), pageButton_,
                              ui::BarButtonItem::flexibleSpace(), item("跳转", &QuestionListScreen::fastPaging),
                              ui::BarButtonItem::flexibleSpace(), item("浏览", &QuestionListScreen::browsePage)});
}

void QuestionListScreen::showRows(Value::Array rows, TestBuilder::QuestionList questions) {
    rows_ = std::move(rows);
    pageQuestions_ = std::move(questions);
    tableView_->reloadData();
    // Each new set of rows scrolls back to the top.
    tableView_->setContentOffset({0, 0});
}

void QuestionListScreen::setToolBarPageButton() {
    // Example: page 2 of 5 shows "2/5页".
    pageButton_->setTitle(std::to_string(pageIndex_) + "/" + std::to_string(pageCount_) + "页");
}

void QuestionListScreen::showJumpDialog(const std::string& samePageMessage, std::function<void(std::int64_t)> go) {
    auto weak = weakSelf<QuestionListScreen>();
    auto jump = [weak, samePageMessage, go = std::move(go)](ui::AlertView& a) {
        auto self = weak.lock();
        if (!self) return;
        auto field = a.textFieldAtIndex(0);
        // A dialog with no text field is read as "".
        std::int64_t n = paging::jumpEntry(field ? field->text() : "");
        // Example: with 5 pages, typing "7" or "0" shows "请输入1~5之间的数字！" and go is not called.
        if (n < 1 || n > self->pageCount_) {
            kit::alert("跳转", "请输入1~" + std::to_string(self->pageCount_) + "之间的数字！", {"OK"});
        } else if (n == self->pageIndex_) {
            kit::alert("跳转", samePageMessage, {"OK"});
        } else {
            go(n);
        }
    };
    kit::alert("快速翻页", "请输入您要跳转的页码：", {"取消"}, {kit::AlertButton("跳转", std::move(jump))},
               kit::AlertStyle::textInput());
}

int QuestionListScreen::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(rows_.size()); }

// The text leaves a 10-point margin on each side, matching the x of 10 used in cells.
double QuestionListScreen::textWidth() const { return tableView_->bounds().width() - 20; }

std::shared_ptr<ui::TableViewCell> QuestionListScreen::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto cell = tv.dequeueReusableCellWithIdentifier(cellIdentifier_);
    // Only new cells get the two labels; reused cells find them again by tag.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, cellIdentifier_);
        auto title = cell->contentView().add<ui::Label>();
        title->setTag(kTitleTag);
        title->setTextColor(ui::Color::blackColor());
        auto answer = cell->contentView().add<ui::Label>();
        answer->setTag(kAnswerTag);
        answer->setTextColor(kAnswerColor);
    }
    const Value& row = rows_.at(static_cast<size_t>(ip.row));
    auto title = std::static_pointer_cast<ui::Label>(cell->contentView().viewWithTag(kTitleTag));
    auto answer = std::static_pointer_cast<ui::Label>(cell->contentView().viewWithTag(kAnswerTag));
    // In editing mode the text moves to x 50 and narrows to the table width minus 60.
    double x = tv.isEditing() ? 50 : 10;
    double width = tv.isEditing() ? tv.bounds().width() - 60 : textWidth();
    title->setFrame({x, 10, 0, 0});
    QBHelper::setLabel(*title, row["Title"].stringValue(), kFontSize, width);
    title->setTextColor(ui::Color::blackColor());
    // The answer is placed at the bottom of the title's frame after setLabel has laid out the
    // title.
    answer->setFrame({x, title->frame().maxY(), 0, 0});
    QBHelper::setLabel(*answer, "答案：" + row["AnswerText"].stringValue(), kFontSize, width);
    answer->setTextColor(kAnswerColor);
    return cell;
}

std::optional<double> QuestionListScreen::heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // A row outside the array gets a plain 44-point height.
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= rows_.size()) return 44;
    const Value& row = rows_[static_cast<size_t>(ip.row)];
    auto font = ui::Font::systemFontOfSize(kFontSize);
    ui::Size bound{textWidth(), maxTextHeight_};
    double title = ui::TextMeasure::sizeWithFont(row["Title"].stringValue(), font, bound).height;
    double answer = ui::TextMeasure::sizeWithFont("答案：" + row["AnswerText"].stringValue(), font, bound).height;
    // Example: a 40-point title and a 20-point answer give 60 plus padding_, which is 94 on the
    // search screen.
    return title + answer + padding_;
}

void QuestionListScreen::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    // The bound is the question list, since a tap opens the matching question.
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= pageQuestions_.size()) return;
    pushToExamingVC(pageQuestions_[static_cast<size_t>(ip.row)]);
}
