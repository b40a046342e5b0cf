/*
 * Lists the provinces the series screen handed over and pushes the subject screen for the tapped
 * one. The list is copied from provincesArray_ into provinces_ when the view loads, and every
 * table callback reads only provinces_, so a setProvincesArray call after loading is not shown.
 */
#include "choice/SelectProvinceViewController.h"

#include "choice/ChoiceHelpers.h"
#include "choice/SelectSubjectViewController.h"
#include "core/session/ScreenKit.h"
#include "platform/ui/BarButtonItem.h"

void SelectProvinceViewController::viewDidLoad() {
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("provinceTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());

    // With no series record the title is empty.
    setTitle(quoteName_ ? quoteName_->Key() : std::string());
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    provinces_ = provincesArray_;
    tableView_->reloadData();
}

int SelectProvinceViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(provinces_.size()); }

std::shared_ptr<ui::TableViewCell> SelectProvinceViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                       const ui::IndexPath& ip) {
    static const std::string kCell = "Cell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    const ProvinceEntry& entry = provinces_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(kit::shownText(entry.Province()));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    // The icon follows the entry's seriesType, which the provinces request set in the reply.
    cell->imageView().setImage(choice::categoryIcon(entry.seriesType()));
    return cell;
}

void SelectProvinceViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    // A row outside the list is ignored rather than indexed.
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= provinces_.size()) return;
    // The tapped entry and the series record go to the subject screen; pushForProvince does
    // nothing when that screen cannot be made.
    SelectSubjectViewController::pushForProvince(*this, provinces_[static_cast<size_t>(ip.row)], quoteName_);
}
