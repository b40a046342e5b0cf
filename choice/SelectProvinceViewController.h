#pragma once
// The province screen ("selectProvince"): the provinces of a series divided by region; a row
// leads to the subject screen with that province's subjects. The opener sets quoteName and
// provincesArray.
#include <memory>
#include <optional>
#include <vector>

#include "choice/ProvinceEntry.h"
#include "choice/QuoteName.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SelectProvinceViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "selectProvince";

    // The series record, given by the opener.
    void setQuoteName(std::optional<QuoteName> series) { quoteName_ = std::move(series); }
    // The provinces, given by the opener.
    void setProvincesArray(std::vector<ProvinceEntry> list) { provincesArray_ = std::move(list); }

    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    std::optional<QuoteName> quoteName_;
    std::vector<ProvinceEntry> provincesArray_, provinces_;
    std::shared_ptr<ui::TableView> tableView_;
};
