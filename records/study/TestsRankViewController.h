#pragma once
// "testsRank": the questions most often missed (segment 0) and most often made favourite
// (segment 1) by all users, as far as the local bank has them, 20 to a page on the device, opened
// on "examming" in reading mode. Without a login at load, next and the jump ask to log in. A failed
// ranking leaves the one on display as it was, its segment and page included.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/net/MyFavorite.h"
#include "core/net/WrongRedo.h"
#include "core/store/Questions.h"
#include "platform/os/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

class TestsRankViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public WrongRedoDelegate,
                                public MyFavoriteDelegate {
public:
    static constexpr const char* kIdentifier = "testsRank";

    bool isLogin = false;
    std::shared_ptr<ui::SegmentedControl> segment;
    std::shared_ptr<ui::TableView> rankTableView;
    std::shared_ptr<ui::Toolbar> bottomToolbar;
    std::shared_ptr<ui::BarButtonItem> pageButton, previousButton, nextButton, browseButton;
    std::shared_ptr<WrongRedo> wrongRedoBll;
    std::shared_ptr<MyFavorite> myFavoriteBll;
    std::vector<Questions::Ptr> testsList;
    os::Value testsJSON;
    os::Value errorTestsArray = os::Value::array(), favTestsArray = os::Value::array();
    os::Value originalArray = os::Value::array();
    std::int64_t testsCount = 0, pageCount = 0, pageIndex = 1;
    os::Value rankArray = os::Value::array();
    std::vector<Questions::Ptr> currentPageTestsArray;

    void viewDidLoad() override;

    void segSwitch();
    void previousPage();
    void nextPage();
    void fastPaging();
    void browsePage();

    void didErrorTestRank(bool ok, const os::Value& json) override;
    void didFavourRank(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void requestRanking(int which);
    void rankingArrived(int which, bool ok, const os::Value& json);
    void showPage();
    void showLoginAlert();
    // The jump dialog's "跳转": the page typed in.
    void jumpTo(ui::AlertView& dialog);
    void openAt(size_t question);
    int shownSegment_ = -1;  // the ranking on display; -1 before the first
};
