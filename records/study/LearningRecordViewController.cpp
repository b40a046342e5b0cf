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
    learningRecordTableView = std::make_shared<ui::TableView>(kit::contentFrame(*v));
    learningRecordTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    learningRecordTableView->setIdentifier("learningRecordTableView");
    learningRecordTableView->setDataSource(self<ui::TableViewDataSource>());
    learningRecordTableView->setDelegate(self<ui::TableViewDelegate>());
    v->addSubview(learningRecordTableView);
    nullRecordView = std::make_shared<ui::Label>(kit::contentFrame(*v), "暂无学习记录");
    nullRecordView->setIdentifier("nullRecordView");
    nullRecordView->setBackgroundColor(ui::Color::whiteColor());
    std::static_pointer_cast<ui::Label>(nullRecordView)->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(nullRecordView);
}

void LearningRecordViewController::viewWillAppear(bool) {
    learningRecordList = recordrows::learningRecords(QBHelper::getSubjectEName());
    nullRecordView->setHidden(!learningRecordList.empty());
    learningRecordTableView->reloadData();
}

int LearningRecordViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(learningRecordList.size());
}

std::shared_ptr<ui::TableViewCell> LearningRecordViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                       const ui::IndexPath& ip) {
    static const std::string kCell = "learningRecordCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const Value& record = learningRecordList.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(recordrows::recordTitle(record));
    cell->detailTextLabel().setText(recordrows::recordTime(record));
    return cell;
}

void LearningRecordViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    auto index = static_cast<size_t>(ip.row);
    if (index < learningRecordList.size())
        LearningRecordRestore::open(*this, learningRecordList.at(index), LearningRecordRestore::Failure::Alert);
}
