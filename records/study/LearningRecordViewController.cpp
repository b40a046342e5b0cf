/*
 * Shows the saved practices of the current subject, re-read at every appearance. A "暂无学习记录" label
 * covers the table when there are none. A chosen row is handed to LearningRecordRestore::open,
 * which reports failure in an alert.
 */
#include "records/study/LearningRecordViewController.h"

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "records/study/LearningRecordRestore.h"
#include "records/study/RecordRows.h"

using os::Value;

void LearningRecordViewController::viewDidLoad() {
    auto v = view();
    learningRecordTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    learningRecordTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    learningRecordTableView_->setIdentifier("learningRecordTableView");
    learningRecordTableView_->setDataSource(self<ui::TableViewDataSource>());
    learningRecordTableView_->setDelegate(self<ui::TableViewDelegate>());
    // Same frame as the table, added after it and opaque white, so when visible it covers the
    // table.
    auto nothing = v->add<ui::Label>(kit::contentFrame(*v), "暂无学习记录");
    nothing->setIdentifier("nullRecordView");
    nothing->setBackgroundColor(ui::Color::whiteColor());
    nothing->setTextAlignment(ui::TextAlignment::Center);
    nullRecordView_ = nothing;
}

void LearningRecordViewController::viewWillAppear(bool) {
    // Reading again at each appearance picks up records saved while another screen was shown.
    learningRecordList_ = recordrows::learningRecords(QBHelper::getSubjectEName());
    // Only the label's visibility changes; the table stays visible beneath it.
    nullRecordView_->setHidden(!learningRecordList_.empty());
    learningRecordTableView_->reloadData();
}

int LearningRecordViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(learningRecordList_.size());
}

std::shared_ptr<ui::TableViewCell> LearningRecordViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                       const ui::IndexPath& ip) {
    static const std::string kCell = "learningRecordCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const Value& record = learningRecordList_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(recordrows::recordTitle(record));
    cell->detailTextLabel().setText(recordrows::recordTime(record));
    return cell;
}

void LearningRecordViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    // An out-of-range row is ignored. The result of open is not used, because open shows its own
    // alert.
    if (index < learningRecordList_.size())
        LearningRecordRestore::open(*this, learningRecordList_.at(index), LearningRecordRestore::Failure::Alert);
}
