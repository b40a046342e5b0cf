/*
 * Declares the favourites-by-subject screen as its own table data source, table delegate and
 * MyFavorite delegate. The table's callbacks and the server reply therefore all land on the same
 * object and share favArray_.
 */
#pragma once
// "myFavorites": the signed-in user's favourites counted by question subject, asked for at every
// appearance; a subject opens its questions ("myFavoritesDetail"). The opener checks the login.
#include <memory>
#include <string>

#include "core/net/MyFavorite.h"
#include "platform/os/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MyFavoriteViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public MyFavoriteDelegate {
public:
    static constexpr const char* kIdentifier = "myFavorites";

    const std::shared_ptr<ui::TableView>& myTableViewForTesting() const { return myTableView_; }
    const std::shared_ptr<ui::Label>& labelHideForTesting() const { return labelHide_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didFavourInfo(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    os::Value favArray_ = os::Value::array();  // FavouriteSubjectRow
    std::string softName_;
    // Replaced with a new object at each appearance that passes the reachability check.
    std::shared_ptr<MyFavorite> myFavoriteBll_;
    // Hidden while a reply is awaited and when the list is empty.
    std::shared_ptr<ui::TableView> myTableView_;
    // The "暂无收藏" label, visible only when an answered reply yields no subject.
    std::shared_ptr<ui::Label> labelHide_;
};
