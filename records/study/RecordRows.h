#pragma once
// What the record lists share: the signed-in user's learning records of the chosen subject, the
// texts of a learning-record row, the category rows of wrong answers and favourites, and the
// measured height of a two-line row.
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Value.h"

namespace ui {
class BarButtonItem;
class TableViewCell;
class Toolbar;
class View;
}  // namespace ui

namespace recordrows {

// The three orders of wrong answers, in the hub's order.
inline constexpr const char* kBySubject = "按科目显示";
inline constexpr const char* kByTime = "遗忘曲线";
inline constexpr const char* kByCount = "出错频率";

// The records of the subject from the user's learning-record list, newest first: the
// "LearningRecordArr" of the last element naming the subject. Empty when nobody is signed in, the
// file is missing or is no list; the file is only read.
os::Value learningRecords(const std::string& subject);

// "【<mode>】 <chapter>" and "yyyy年MM月dd日 HH:mm:ss" of a record; the mode is the one the record
// opens in (practice when it names none), and what a short or missing field leaves out stays empty.
std::string recordTitle(const os::Value& record);
std::string recordTime(const os::Value& record);

// The band code of a "Key" of the time or error-count counts; 0 for any other text.
int bandCode(const std::string& key);

// A WrongCategoryRow {"ID", "Title", "TestsCount"} from an item of the by-subject counts
// ({"Sbjid", "Subject1", "TestNum"}) or of the band counts ({"Key", "Value"}).
os::Value categoryOfSubject(const os::Value& item);
os::Value categoryOfBand(const os::Value& item);
// The rows of a by-subject counts reply: one per item of its "Body" when ok, else none.
os::Value categoriesOfSubjects(bool ok, const os::Value& reply);
// A FavouriteSubjectRow {"Sbjid", "TestNum", "Subject1"} copied from a favourite-counts item.
os::Value favouriteSubject(const os::Value& item);

// "共<n>题".
std::string countText(const os::Value& n);

// The height of a row whose main and detail texts wrap in fontSize within width, each at most
// 1000 points, plus padding.
double rowHeight(const std::string& main, const std::string& detail, double width, double fontSize, double padding);

// The question rows of the paged lists and the rankings: the row's "Title" in black at (x, 10) and
// "答案：" with its "AnswerText" in green below it, both 14-point labels wrapped within width; the
// cell's earlier labels go first. The height is both texts' plus 20.
void fillQuestionCell(ui::TableViewCell& cell, const os::Value& row, double x, double width);
double questionRowHeight(const os::Value& row, double width);

// The paged lists' toolbar at the foot of view: the page number (which pages fast), 上一页,
// 下一页 and 浏览, each running its action.
struct PagingBar {
    std::shared_ptr<ui::Toolbar> toolbar;
    std::shared_ptr<ui::BarButtonItem> page, previous, next, browse;
};
inline constexpr double kPagingBarHeight = 44;
using PagingAction = std::function<void(ui::BarButtonItem&)>;
PagingBar addPagingBar(ui::View& view, const std::string& identifier, PagingAction fastPaging, PagingAction previousPage,
                       PagingAction nextPage, PagingAction browsePage);
// A bar button's action running a member of screen, held weakly (gone: the tap does nothing).
template <class Screen>
PagingAction memberAction(std::weak_ptr<Screen> screen, void (Screen::*action)()) {
    return [screen = std::move(screen), action](ui::BarButtonItem&) {
        if (auto self = screen.lock()) ((*self).*action)();
    };
}
// addPagingBar with each button running a member of screen.
template <class Screen>
PagingBar addPagingBar(ui::View& view, const std::string& identifier, const std::weak_ptr<Screen>& screen,
                       void (Screen::*fastPaging)(), void (Screen::*previousPage)(), void (Screen::*nextPage)(),
                       void (Screen::*browsePage)()) {
    return addPagingBar(view, identifier, memberAction(screen, fastPaging), memberAction(screen, previousPage),
                        memberAction(screen, nextPage), memberAction(screen, browsePage));
}

}  // namespace recordrows
