/*
 * Lists the user's favourites grouped by question subject, one row per subject with its question
 * count. Each appearance hides both the list and the empty label, then, if the network is
 * reachable, sends a fresh favourInfo request. didFavourInfo rebuilds favArray_ from the reply and
 * shows either the table or the empty label. A tapped row pushes that subject's detail screen.
 */
#include "records/study/MyFavoriteViewController.h"

#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "records/study/MyFavoritesDetailViewController.h"
#include "records/study/RecordRows.h"

using os::Value;

void MyFavoriteViewController::viewDidLoad() {
    setTitle("我的收藏");  // the name of the home button that opens it
    auto v = view();
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    myTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTableView_->setIdentifier("myTableView");
    myTableView_->setDataSource(self<ui::TableViewDataSource>());
    myTableView_->setDelegate(self<ui::TableViewDelegate>());
    // Shown in place of the table when the reply holds no subject; it spans the view width less 20
    // on each side.
    labelHide_ = v->add<ui::Label>(ui::Rect(20, 120, v->bounds().width() - 40, 40), "暂无收藏");
    labelHide_->setIdentifier("labelHide");
    labelHide_->setTextAlignment(ui::TextAlignment::Center);
}

void MyFavoriteViewController::viewWillAppear(bool) {
    // Both stay hidden until a reply arrives, so an unreachable network leaves the screen blank
    // rather than showing the previous rows.
    myTableView_->setHidden(true);
    labelHide_->setHidden(true);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    softName_ = QBHelper::getSubjectEName();
    if (!kit::reachableOrAlert()) return;
    // A new request object on each reachable appearance; the one from the previous appearance is
    // released when this pointer is replaced.
    myFavoriteBll_ = std::make_shared<MyFavorite>();
    myFavoriteBll_->setDelegate(self<MyFavoriteDelegate>());
    myFavoriteBll_->favourInfo(softName_);
}

void MyFavoriteViewController::didFavourInfo(bool ok, const Value& json) {
    // A refusal is no answer either: an empty list would say there are no favourites.
    if (!ServerReply::answered(json)) {
        kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
        return;
    }
    // Cleared before ok is checked, so an answered reply that failed or has no array body shows
    // the empty label instead of the previous list.
    favArray_ = Value::array();
    if (ok && json["Body"].isArray())
        for (const auto& item : json["Body"].items()) favArray_.push_back(recordrows::favouriteSubject(item));
    bool any = !favArray_.empty();
    myTableView_->setHidden(!any);
    labelHide_->setHidden(any);
    myTableView_->reloadData();
}

int MyFavoriteViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(favArray_.size()); }

std::shared_ptr<ui::TableViewCell> MyFavoriteViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "favoriteCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const Value& row = favArray_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(kit::shownText(row["Subject1"].stringValue()));
    cell->detailTextLabel().setText(recordrows::countText(row["TestNum"]));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void MyFavoriteViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    auto index = static_cast<size_t>(ip.row);
    // The bounds check drops a tap past the end of the rebuilt list; the detail screen gets the
    // subject name read at the last appearance.
    if (index < favArray_.size()) MyFavoritesDetailViewController::open(*this, softName_, favArray_.at(index));
}
