#include "records/study/MyFavoritesDetailViewController.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/NavigationController.h"

using os::Value;

void MyFavoritesDetailViewController::open(ui::ViewController& opener, const std::string& subject, const Value& row) {
    auto vc = ScreenRegistry::instantiateAs<MyFavoritesDetailViewController>(kIdentifier);
    if (!vc) return;
    vc->softEName = subject;
    vc->chaptName = row["Subject1"].stringValue();
    vc->sbjid = row["Sbjid"].stringValue();
    vc->testsCount = row["TestNum"].intValue();
    ScreenRegistry::push(opener, vc);
}

const RecordPageViewController::Texts& MyFavoritesDetailViewController::texts() const {
    static const Texts kTexts{"favoriteDetailCell", "我的收藏", "已经是最后一页了",       "我的收藏",
                              "移除收藏",           "我的收藏", StudyFunction::Favourites};
    return kTexts;
}

void MyFavoritesDetailViewController::viewWillAppear(bool) {
    timeOrder = 0;
    reload();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    if (!kit::reachableOrAlert()) return;
    fetch();
}

bool MyFavoritesDetailViewController::requestPage() {
    myFavoriteBll = std::make_shared<MyFavorite>();
    myFavoriteBll->setDelegate(self<MyFavoriteDelegate>());
    myFavoriteBll->getFavourInfo(softEName, sbjid, std::to_string(recordpage::kPageSize), std::to_string(pageIndex),
                                 std::to_string(timeOrder));
    return true;
}

void MyFavoritesDetailViewController::requestRemoval() {
    myFavoriteBll = std::make_shared<MyFavorite>();
    myFavoriteBll->setDelegate(self<MyFavoriteDelegate>());
    myFavoriteBll->cancelToFavIDs(softEName, deleteList);
}

void MyFavoritesDetailViewController::didGetTests(bool ok, const Value& json) { pageArrived(ok, json); }

void MyFavoritesDetailViewController::pageFailed(const Value& json) {
    // The server's empty answer ("Body" null) says the list is empty; no reply says nothing.
    std::string message = kit::failureText(
        json, json["Body"].isNull() ? std::string("当前列表为空！") : os::Bundle::localizedString("nodataMessage"));
    kit::alert(os::Bundle::localizedString("alertTitle"), message, {"OK"});
}

void MyFavoritesDetailViewController::didCancelToFavIDs(bool ok, const Value& json) { removalAnswered(ok, json); }
