/*
 * Lists the wrong-answer categories in redoArray_ and pushes the detail screen for the chosen
 * category. When the Setup names an order, the rows come from the opener and show at load. Without
 * one, viewDidLoad takes the by-subject order and the session's subject and calls subjectInfoList,
 * whose reply fills the rows. Once the rows are known, showRows keeps exactly one of the table and
 * the "暂无错题" label visible.
 */
#include "records/study/ErrorRedoViewController.h"

#include "core/net/ServerReply.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "records/study/ErrorRedoDetailViewController.h"
#include "records/study/RecordRows.h"

using os::Value;

void ErrorRedoViewController::setUp(Setup setup) {
    redoArray_ = std::move(setup.redoArray);
    redoCategory_ = std::move(setup.redoCategory);
    softName_ = std::move(setup.softName);
}

void ErrorRedoViewController::viewDidLoad() {
    auto v = view();
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    // Opened by the home screen: the first of the hub's orders, asked for here.
    bool ask = redoCategory_.empty();
    if (ask) {
        redoCategory_ = recordrows::kBySubject;
        softName_ = QBHelper::getSubjectEName();
    }
    // The title is the order's name, the same string later passed to the detail screen to pick its
    // request.
    setTitle(redoCategory_);
    redoTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    redoTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    redoTableView_->setIdentifier("redoTableView");
    redoTableView_->setDataSource(self<ui::TableViewDataSource>());
    redoTableView_->setDelegate(self<ui::TableViewDelegate>());
    hideLabel_ = v->add<ui::Label>(ui::Rect(20, 120, v->bounds().width() - 40, 40), "暂无错题");
    hideLabel_->setIdentifier("hideLabel");
    hideLabel_->setTextAlignment(ui::TextAlignment::Center);
    if (!ask) return showRows();
    // Neither rows nor "none" until the reply says which.
    redoTableView_->setHidden(true);
    hideLabel_->setHidden(true);
    wrongRedoBll_ = std::make_shared<WrongRedo>();
    wrongRedoBll_->setDelegate(self<WrongRedoDelegate>());
    wrongRedoBll_->subjectInfoList(softName_);
}

void ErrorRedoViewController::showRows() {
    // A value that is not an array counts the same as an empty one.
    bool any = redoArray_.isArray() && !redoArray_.empty();
    redoTableView_->reloadData();
    redoTableView_->setHidden(!any);
    hideLabel_->setHidden(any);
}

void ErrorRedoViewController::didSubjectInfoList(bool ok, const Value& json) {
    // Without a reply (or with a refusal) nothing is known of the wrong answers: "暂无错题" would
    // say there are none.
    if (!ServerReply::answered(json)) return kit::toast(kit::failureText(json));
    // The answered check runs first, so a refusal never reaches the row builder as an empty list.
    redoArray_ = recordrows::categoriesOfSubjects(ok, json);
    showRows();
}

int ErrorRedoViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(redoArray_.size()); }

std::shared_ptr<ui::TableViewCell> ErrorRedoViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "redoTableCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    // The table asks only for rows below numberOfRowsInSection, which is redoArray_'s size.
    const Value& row = redoArray_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(kit::shownText(row["Title"].stringValue()));
    cell->detailTextLabel().setText(recordrows::countText(row["TestsCount"]));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void ErrorRedoViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    auto index = static_cast<size_t>(ip.row);
    // A row index beyond the current rows is ignored.
    if (index >= redoArray_.size()) return;
    const Value& row = redoArray_.at(index);
    // A category with a count of 0 shows a short overlay on this view for kOverlaySeconds (1.3 s)
    // instead of opening. The overlay is kept in hudView_.
    if (row["TestsCount"].intValue() == 0) {
        hudView_ = kit::toast(*view(), row["Title"].stringValue() + "错题数为0", 40, kOverlaySeconds);
        return;
    }
    // When the registry returns nothing for the identifier, the tap does nothing.
    auto detail = ScreenRegistry::instantiateAs<ErrorRedoDetailViewController>(ErrorRedoDetailViewController::kIdentifier);
    if (!detail) return;
    // The row's "ID" becomes sbjid and its "Title" the detail's title. The order is passed on, so
    // the detail picks the matching request.
    detail->setUp({.softEName = softName_,
                   .redoCategory = redoCategory_,
                   .subject1 = row["Title"].stringValue(),
                   .sbjid = row["ID"].stringValue(),
                   .testsCount = row["TestsCount"].intValue()});
    ScreenRegistry::push(*this, detail);
}
