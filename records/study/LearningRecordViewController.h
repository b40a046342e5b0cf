#pragma once
// The standalone list of saved practices (no screen opens it): the records of the chosen subject,
// read at every appearance; a record continues on "examming" (LearningRecordRestore).
#include <memory>

#include "platform/os/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class LearningRecordViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "learningRecord";

    const std::shared_ptr<ui::TableView>& learningRecordTableViewForTesting() const { return learningRecordTableView_; }
    const std::shared_ptr<ui::View>& nullRecordViewForTesting() const { return nullRecordView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    os::Value learningRecordList_ = os::Value::array();
    std::shared_ptr<ui::TableView> learningRecordTableView_;
    std::shared_ptr<ui::View> nullRecordView_;
};
