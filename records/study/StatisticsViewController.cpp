/*
 * Statistics screen. viewDidLoad builds a headings strip and a hidden table, then sends one
 * statistics request for the chosen subject. When the request succeeds, didStatistics keeps the
 * raw "Body", turns it into display rows through rowsOf and shows the table; the data-source
 * methods then read only those rows. Percentages come from share, and the headings use the same
 * kShare column geometry as the cell's layoutSubviews, so headings and columns line up.
 */
#include "records/study/StatisticsViewController.h"

#include <cstdio>
#include <tuple>

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Label.h"

using os::Value;

// Creates the three labels once; their frames are set only in layoutSubviews, so they have no
// useful size before the first layout pass.
StatisticsTableCell::StatisticsTableCell() : ui::TableViewCell(Style::Default, kIdentifier) {
    labChapter = contentView().add<ui::Label>();
    labFinished = contentView().add<ui::Label>();
    labRightPercentage = contentView().add<ui::Label>();
    labChapter->setIdentifier("labChapter");
    labFinished->setIdentifier("labFinished");
    labRightPercentage->setIdentifier("labRightPercentage");
    for (auto* l : {labChapter.get(), labFinished.get(), labRightPercentage.get()}) {
        l->setFont(ui::Font::systemFontOfSize(15));
        l->setBackgroundColor(ui::Color::clearColor());
    }
    labFinished->setTextAlignment(ui::TextAlignment::Center);
    labRightPercentage->setTextAlignment(ui::TextAlignment::Center);
}

// The chapter column takes whatever is left of two kShare-wide columns. For w = 320: chapter at 10
// with width 150, finished at 160, right at 240.
void StatisticsTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    double w = contentView().bounds().width(), h = contentView().bounds().height();
    double share = kShare;
    labChapter->setFrame(ui::Rect(10, 0, w - 2 * share - 10, h));
    labFinished->setFrame(ui::Rect(w - 2 * share, 0, share, h));
    labRightPercentage->setFrame(ui::Rect(w - share, 0, share, h));
}

std::string StatisticsViewController::share(double part, double whole) {
    // part is truncated to an integer for this test, so any part below 1, e.g. 0.4, also gives
    // "0.0%". Testing whole == 0 prevents a division by zero.
    if (static_cast<long long>(part) == 0 || whole == 0) return "0.0%";
    // The division and scaling are in float before formatting to one decimal, e.g. 1 of 3 gives
    // "33.3%".
    float value = static_cast<float>(part) / static_cast<float>(whole);
    value *= 100.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(value));
    return text;
}

std::string StatisticsViewController::share(const Value& part, const Value& whole) {
    // Returns early when the integer value of part is zero; otherwise it passes on to the double
    // overload. For example, PastNum 3 of TestNum 12 gives "25.0%".
    if (part.intValue() == 0) return "0.0%";
    return share(part.doubleValue(), whole.doubleValue());
}

Value StatisticsViewController::rowsOf(const Value& body) {
    // The totals are summed in 64 bits across all items. As in each row, the total's right share
    // is right over past, not over the test count.
    std::int64_t past = 0, right = 0, total = 0;
    Value rows = Value::array();
    for (const auto& item : body.items()) {
        past += item["PastNum"].intValue();
        right += item["RightNum"].intValue();
        total += item["TestNum"].intValue();
        rows.push_back(Value::object({{"Name", item["Name"].stringValue()},
                                      {"PastPercentage", share(item["PastNum"], item["TestNum"])},
                                      {"RightPercentage", share(item["RightNum"], item["PastNum"])}}));
    }
    Value totalRow = Value::object({{"Name", "总进度"},
                                    {"PastPercentage", share(static_cast<double>(past), static_cast<double>(total))},
                                    {"RightPercentage", share(static_cast<double>(right), static_cast<double>(past))}});
    Value out = Value::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The total goes before the second item: items A, B, C come out as A, total, B, C.
        if (i == 1) out.push_back(totalRow);
        out.push_back(rows.at(i));
    }
    // With zero or one item the loop never reaches index 1, so the total is appended last: none
    // gives [total], and A gives [A, total].
    if (rows.size() <= 1) out.push_back(totalRow);
    return out;
}

void StatisticsViewController::viewDidLoad() {
    setTitle("统计分析");
    auto v = view();
    // Below the navigation bar, which would otherwise cover the first rows, and the columns' headings.
    constexpr double kHeadings = 30;
    double w = v->bounds().width();
    auto headings = v->add<ui::View>(kit::contentStrip(*v, kHeadings));
    headings->setAutoresizingMask(ui::FlexibleWidth);
    headings->setIdentifier("statisticsHeadings");
    headings->setBackgroundColor(ui::Color::white(0.93));
    // Laid out as the cells lay out their labels.
    constexpr double share = StatisticsTableCell::kShare;
    const std::tuple<const char*, ui::Rect, ui::TextAlignment> heads[] = {
        {"章节", ui::Rect(10, 0, w - 2 * share - 10, kHeadings), ui::TextAlignment::Left},
        {"完成率", ui::Rect(w - 2 * share, 0, share, kHeadings), ui::TextAlignment::Center},
        {"正确率", ui::Rect(w - share, 0, share, kHeadings), ui::TextAlignment::Center},
    };
    for (const auto& [text, frame, alignment] : heads) {
        auto l = headings->add<ui::Label>(frame, text);
        l->setFont(ui::Font::boldSystemFontOfSize(14));
        l->setTextAlignment(alignment);
        l->setAutoresizingMask(alignment == ui::TextAlignment::Left ? ui::FlexibleWidth : ui::FlexibleLeftMargin);
    }
    // Starts kHeadings below the top of the content frame, directly under the headings strip. It
    // stays hidden until a successful reply arrives.
    StatisticsTableView_ = v->add<ui::TableView>(kit::contentFrame(*v).inset({kHeadings, 0, 0, 0}));
    StatisticsTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    StatisticsTableView_->setIdentifier("StatisticsTableView");
    StatisticsTableView_->setBounces(false);
    StatisticsTableView_->setHidden(true);
    StatisticsTableView_->setDataSource(self<ui::TableViewDataSource>());
    StatisticsTableView_->setDelegate(self<ui::TableViewDelegate>());

    // The subject is read once here. The request is sent straight away and its answer comes back
    // through didStatistics.
    softEName_ = QBHelper::getSubjectEName();
    systemBll_ = std::make_shared<System>();
    systemBll_->setDelegate(self<SystemDelegate>());
    systemBll_->statistics(softEName_);
}

void StatisticsViewController::didStatistics(bool ok, const Value& json) {
    if (!ok) {
        // On failure only the alert shows; the table stays hidden and the earlier rows are kept.
        kit::alert("统计分析", kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        return;
    }
    // The raw body is kept beside the rows built from it.
    originalArray_ = json["Body"];
    statisticsArray_ = rowsOf(originalArray_);
    StatisticsTableView_->setHidden(false);
    StatisticsTableView_->reloadData();
}

int StatisticsViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(statisticsArray_.size()); }

std::shared_ptr<ui::TableViewCell> StatisticsViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<StatisticsTableCell>(
        tv.dequeueReusableCellWithIdentifier(StatisticsTableCell::kIdentifier));
    // If no reusable cell exists, or the dequeued one is not a StatisticsTableCell, the cast
    // yields null and a new cell is made.
    if (!cell) cell = std::make_shared<StatisticsTableCell>();
    // Uses at(), so the row must be within statisticsArray_; numberOfRowsInSection reports that
    // array's size.
    const Value& row = statisticsArray_.at(static_cast<size_t>(ip.row));
    cell->labChapter->setText(kit::shownText(row["Name"].stringValue()));
    cell->labFinished->setText(row["PastPercentage"].stringValue());
    cell->labRightPercentage->setText(row["RightPercentage"].stringValue());
    return cell;
}
