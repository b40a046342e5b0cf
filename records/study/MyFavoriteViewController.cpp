#include "records/study/MyFavoriteViewController.h"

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
    myTableView = std::make_shared<ui::TableView>(kit::contentFrame(*v));
    myTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTableView->setIdentifier("myTableView");
    myTableView->setDataSource(self<ui::TableViewDataSource>());
    myTableView->setDelegate(self<ui::TableViewDelegate>());
    v->addSubview(myTableView);
    labelHide = std::make_shared<ui::Label>(ui::Rect(20, 120, v->bounds().width() - 40, 40), "暂无收藏");
    labelHide->setIdentifier("labelHide");
    labelHide->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(labelHide);
}

void MyFavoriteViewController::viewWillAppear(bool) {
    myTableView->setHidden(true);
    labelHide->setHidden(true);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    softName = QBHelper::getSubjectEName();
    if (!kit::reachableOrAlert()) return;
    myFavoriteBll = std::make_shared<MyFavorite>();
    myFavoriteBll->setDelegate(self<MyFavoriteDelegate>());
    myFavoriteBll->favourInfo(softName);
}

void MyFavoriteViewController::didFavourInfo(bool ok, const Value& json) {
    if (json.isNone()) {
        kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("requestFaile"), {"OK"});
        return;
    }
    favArray = Value::array();
    if (ok && json["Body"].isArray())
        for (const auto& item : json["Body"].items()) favArray.push_back(recordrows::favouriteSubject(item));
    bool any = !favArray.empty();
    myTableView->setHidden(!any);
    labelHide->setHidden(any);
    myTableView->reloadData();
}

int MyFavoriteViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(favArray.size()); }

std::shared_ptr<ui::TableViewCell> MyFavoriteViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "favoriteCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const Value& row = favArray.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(row["Subject1"].stringValue());
    cell->detailTextLabel().setText(recordrows::countText(row["TestNum"]));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void MyFavoriteViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    auto index = static_cast<size_t>(ip.row);
    if (index < favArray.size()) MyFavoritesDetailViewController::open(*this, softName, favArray.at(index));
}
