/*
 * Helpers shared by the study-record lists. They read the signed-in user's learning-record
 * property list and pick out one subject's records, and they format a record's title and save
 * time. They also turn server count items into category or favourite row objects, measure and fill
 * two-label question rows, and build the paging toolbar. The functions keep no state between calls
 * apart from their static tables. fillQuestionCell and questionRowHeight use the same texts and
 * font size, so the measured height follows what the cell shows.
 */
#include "records/study/RecordRows.h"

#include <algorithm>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/StudyCodes.h"
#include "platform/os/PropertyList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Toolbar.h"
#include "practice/answering/PracticeRecords.h"

using os::Value;

namespace recordrows {

Value learningRecords(const std::string& subject) {
    auto app = QBHelper::getAppdelegate();
    // With no app delegate, no user name or no file, the result is an empty array rather than a
    // null value, so callers can always iterate it.
    if (!app) return Value::array();
    const Value& user = app->userSession()["userInfo"]["UserName"];
    if (!user.isString() || user.str().empty()) return Value::array();
    auto file = learning::userFile(QBHelper::learningRecordSavePath(), user.str());
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Value::array();
    Value list = os::PropertyList::read(file).value_or(Value());
    Value found = Value::array();
    // Every matching entry overwrites found, so the last entry naming the subject wins. An entry
    // whose "LearningRecordArr" is not an array is skipped and does not clear an earlier match.
    for (const auto& entry : list.items())
        if (entry["SoftEName"].stringValue() == subject && entry["LearningRecordArr"].isArray())
            found = entry["LearningRecordArr"];
    return found;
}

std::string recordTitle(const Value& record) {
    // Indexed by code(mode), so the order of these texts must follow the ExamMode codes.
    static const char* kModes[] = {"练习模式", "测验模式", "阅读模式"};
    const Value& reply = record["ReplyRecord"];
    // The mode the record opens in: practice for one it does not name.
    auto mode = codeFrom<ExamMode>(reply["ExamingMode"]).value_or(ExamMode::Practice);
    return std::string("【") + kModes[code(mode)] + "】 " + reply["ChapterName"].stringValue();
}

std::string recordTime(const Value& record) {
    std::string t = record["ReplyRecord"]["SaveTime"].stringValue();
    // Fields are cut from fixed positions of a "yyyy-MM-dd HH:mm:ss" text: year 0–3, month 5–6,
    // day 8–9, time from 11. A start past the end yields an empty piece, and substr clamps the
    // length. A 10-character text therefore gives an empty time part.
    auto part = [&](size_t from, size_t n) { return from < t.size() ? t.substr(from, n) : std::string(); };
    return part(0, 4) + "年" + part(5, 2) + "月" + part(8, 2) + "日 " + part(11, std::string::npos);
}

int bandCode(const std::string& key) {
    // The two key sets reuse the same codes, so a code alone does not tell a time band from an
    // error-count band. The code is the first digit of the second column, e.g. "三天内" gives '2' -
    // '0' = 2.
    static const char* kBands[][2] = {{"当天", "1"},         {"三天内", "2"}, {"一周内", "3"}, {"更久的", "4"},
                                      {"错三次或以上", "1"}, {"错两次", "2"}, {"错一次", "3"}};
    for (const auto& b : kBands)
        if (key == b[0]) return b[1][0] - '0';
    return 0;
}

Value categoryOfSubject(const Value& item) {
    return Value::object({{"ID", item["Sbjid"]}, {"Title", item["Subject1"]}, {"TestsCount", item["TestNum"]}});
}

Value categoriesOfSubjects(bool ok, const Value& reply) {
    Value rows = Value::array();
    if (ok && reply["Body"].isArray())
        for (const auto& item : reply["Body"].items()) rows.push_back(categoryOfSubject(item));
    return rows;
}

Value categoryOfBand(const Value& item) {
    // ID is the band code, so an unrecognised key becomes ID 0.
    return Value::object({{"ID", bandCode(item["Key"].stringValue())}, {"Title", item["Key"]}, {"TestsCount", item["Value"]}});
}

Value favouriteSubject(const Value& item) {
    return Value::object({{"Sbjid", item["Sbjid"]}, {"TestNum", item["TestNum"]}, {"Subject1", item["Subject1"]}});
}

std::string countText(const Value& n) { return "共" + n.stringValue() + "题"; }

double rowHeight(const std::string& main, const std::string& detail, double width, double fontSize, double padding) {
    auto font = ui::Font::systemFontOfSize(fontSize);
    // The 1000-point height of the constraint caps each text's measured height.
    auto h = [&](const std::string& text) { return ui::TextMeasure::sizeWithFont(text, font, ui::Size{width, 1000}).height; };
    return h(main) + h(detail) + padding;
}

namespace {
constexpr double kQuestionFont = 14;
// Marks the labels fillQuestionCell adds, so that a reused cell drops its previous pair before a
// new pair is added.
constexpr int kQuestionLabelTag = 7301;
}  // namespace

void fillQuestionCell(ui::TableViewCell& cell, const Value& row, double x, double width) {
    auto content = cell.contentViewPtr();
    auto subviews = content->subviews();  // removing changes the list
    for (auto& sub : subviews)
        if (sub->tag() == kQuestionLabelTag) sub->removeFromSuperview();
    auto title = content->add<ui::Label>(ui::Rect(x, 10, 0, 0));
    title->setTag(kQuestionLabelTag);
    QBHelper::setLabel(*title, row["Title"].stringValue(), kQuestionFont, width);
    title->setTextColor(ui::Color::blackColor());
    // Placed from the title's frame height, so setLabel must size the title before this label is
    // positioned.
    auto answer = content->add<ui::Label>(ui::Rect(x, 10 + title->frame().height(), 0, 0));
    answer->setTag(kQuestionLabelTag);
    QBHelper::setLabel(*answer, "答案：" + row["AnswerText"].stringValue(), kQuestionFont, width);
    answer->setTextColor(ui::Color::rgb255(5, 105, 5));
}

double questionRowHeight(const Value& row, double width) {
    // The padding of 20 covers the 10-point top offset used by fillQuestionCell plus 10 below the
    // answer.
    return rowHeight(row["Title"].stringValue(), "答案：" + row["AnswerText"].stringValue(), width, kQuestionFont, 20);
}

PagingBar addPagingBar(ui::View& view, const std::string& identifier, PagingAction fastPaging, PagingAction previousPage,
                       PagingAction nextPage, PagingAction browsePage) {
    auto item = [](const char* title, PagingAction action) {
        return std::make_shared<ui::BarButtonItem>(title, ui::BarButtonItem::Style::Bordered, std::move(action));
    };
    // The page button starts with an empty title, which callers set later. toolbar stays null
    // until the bar is added below.
    PagingBar bar{nullptr, item("", std::move(fastPaging)), item("上一页", std::move(previousPage)),
                  item("下一页", std::move(nextPage)), item("浏览", std::move(browsePage))};
    double w = view.bounds().width(), h = view.bounds().height();
    // Sits at the view's current foot; FlexibleTopMargin keeps it there when the view's height
    // changes.
    bar.toolbar = view.add<ui::Toolbar>(ui::Rect(0, h - kPagingBarHeight, w, kPagingBarHeight));
    bar.toolbar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bar.toolbar->setIdentifier(identifier);
    // The two flexible spaces push previous and next to the middle, between the page button and
    // browse.
    bar.toolbar->setItems(
        {bar.page, ui::BarButtonItem::flexibleSpace(), bar.previous, bar.next, ui::BarButtonItem::flexibleSpace(), bar.browse});
    return bar;
}

}  // namespace recordrows
