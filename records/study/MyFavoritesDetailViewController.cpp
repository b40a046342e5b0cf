/*
 * Fills the paged-list hooks for the favourite questions of one question subject. The requests go
 * through a MyFavorite object, and both of its replies are handed straight back to the shared page
 * and removal handling.
 */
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
    // With no screen registered under the identifier, the tap does nothing.
    if (!vc) return;
    // TestNum becomes the count that sets the page total, e.g. 30 questions give 2 pages of 20.
    vc->setUp({.softEName = subject,
               .chaptName = row["Subject1"].stringValue(),
               .sbjid = row["Sbjid"].stringValue(),
               .testsCount = row["TestNum"].intValue()});
    ScreenRegistry::push(opener, vc);
}

void MyFavoritesDetailViewController::setUp(Setup entry) {
    setCategory(entry.softEName, entry.sbjid, entry.testsCount);
    chaptName_ = entry.chaptName;
}

const RecordPageViewController::Texts& MyFavoritesDetailViewController::texts() const {
    static const Texts kTexts{"favoriteDetailCell", "我的收藏", "已经是最后一页了",       "我的收藏",
                              "移除收藏",           "我的收藏", StudyFunction::Favourites};
    return kTexts;
}

void MyFavoritesDetailViewController::viewWillAppear(bool) {
    // Every appearance, including the return from the answering screen, starts over at page 1 with
    // the list hidden; when the network is unreachable the list stays hidden and nothing is
    // fetched.
    timeOrder_ = 0;
    reload();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    if (!kit::reachableOrAlert()) return;
    fetch();
}

bool MyFavoritesDetailViewController::requestPage() {
    myFavoriteBll_ = std::make_shared<MyFavorite>();
    myFavoriteBll_->setDelegate(self<MyFavoriteDelegate>());
    // The page size, page number and time order all go as strings; timeOrder_ is only ever set to
    // 0 in this file.
    myFavoriteBll_->getFavourInfo(softEName(), sbjid(), std::to_string(recordpage::kPageSize), std::to_string(pageIndex()),
                                  std::to_string(timeOrder_));
    return true;
}

void MyFavoritesDetailViewController::requestRemoval() {
    myFavoriteBll_ = std::make_shared<MyFavorite>();
    myFavoriteBll_->setDelegate(self<MyFavoriteDelegate>());
    // Sends every id in deleteList, whose rows the base has already taken off the display.
    myFavoriteBll_->cancelToFavIDs(softEName(), deleteList());
}

void MyFavoritesDetailViewController::didGetTests(bool ok, const Value& json) { pageArrived(ok, json); }

void MyFavoritesDetailViewController::pageFailed(const Value& json) {
    // The server's empty answer ("Body" null) says the list is empty; no reply says nothing.
    std::string message = kit::failureText(
        json, json["Body"].isNull() ? std::string("当前列表为空！") : os::Bundle::localizedString("nodataMessage"));
    kit::alert(os::Bundle::localizedString("alertTitle"), message, {"OK"});
}

void MyFavoritesDetailViewController::didCancelToFavIDs(bool ok, const Value& json) { removalAnswered(ok, json); }
