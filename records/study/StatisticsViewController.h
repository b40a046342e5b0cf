#pragma once
// "statistics": per chapter of the chosen subject, how much the signed-in user has done and how
// much of that was right, with the total row ("总进度") worked out here and shown second. One
// request when the view loads; a failure leaves the table hidden behind the "统计分析" alert.
#include <memory>
#include <string>

#include "core/net/System.h"
#include "platform/os/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

// A row of the statistics table (nib "statisticsTableCell"): chapter, finished share, right share.
class StatisticsTableCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "statisticsTableCell";
    static constexpr double kShare = 80;  // the width of each percentage column
    StatisticsTableCell();
    std::shared_ptr<ui::Label> labChapter, labFinished, labRightPercentage;
    void layoutSubviews() override;
};

class StatisticsViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public SystemDelegate {
public:
    static constexpr const char* kIdentifier = "statistics";
    static constexpr double kRowHeight = 44;

    const std::shared_ptr<ui::TableView>& StatisticsTableViewForTesting() const { return StatisticsTableView_; }

    // The rows of a "Body": one per item in reply order, the total row inserted second.
    static os::Value rowsOf(const os::Value& body);
    // part of whole as "25.0%": worked in single precision like the server's clients; "0.0%" when
    // part is 0 or whole is 0.
    static std::string share(const os::Value& part, const os::Value& whole);
    static std::string share(double part, double whole);

    void viewDidLoad() override;
    void didStatistics(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override { return kRowHeight; }

private:
    std::shared_ptr<ui::TableView> StatisticsTableView_;
    std::shared_ptr<System> systemBll_;
    std::string softEName_;
    os::Value originalArray_;                         // the reply's "Body" as it came
    os::Value statisticsArray_ = os::Value::array();  // {"Name", "PastPercentage", "RightPercentage"}
};
