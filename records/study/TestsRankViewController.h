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

    const std::shared_ptr<ui::SegmentedControl>& segmentForTesting() const { return segment_; }
    const std::shared_ptr<ui::TableView>& rankTableViewForTesting() const { return rankTableView_; }
    const std::shared_ptr<ui::BarButtonItem>& pageButtonForTesting() const { return pageButton_; }
    const std::shared_ptr<ui::BarButtonItem>& previousButtonForTesting() const { return previousButton_; }
    const std::shared_ptr<ui::BarButtonItem>& nextButtonForTesting() const { return nextButton_; }
    const std::shared_ptr<ui::BarButtonItem>& browseButtonForTesting() const { return browseButton_; }
    // The ranking on display: its questions' count, the page shown and that page's rows.
    std::int64_t testsCountForTesting() const { return testsCount_; }
    std::int64_t pageIndexForTesting() const { return pageIndex_; }
    const os::Value& rankArrayForTesting() const { return rankArray_; }

    void viewDidLoad() override;

    void didErrorTestRank(bool ok, const os::Value& json) override;
    void didFavourRank(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void segSwitch();
    void previousPage();
    void nextPage();
    void fastPaging();
    void browsePage();
    void requestRanking(int which);
    void rankingArrived(int which, bool ok, const os::Value& json);
    void showPage();
    void showLoginAlert();
    // The jump dialog's "跳转": the page typed in.
    void jumpTo(ui::AlertView& dialog);
    void openAt(size_t question);
    int shownSegment_ = -1;  // the ranking on display; -1 before the first

    bool isLogin_ = false;  // signed in when the view loaded
    std::shared_ptr<ui::SegmentedControl> segment_;
    std::shared_ptr<ui::TableView> rankTableView_;
    std::shared_ptr<ui::Toolbar> bottomToolbar_;
    std::shared_ptr<ui::BarButtonItem> pageButton_, previousButton_, nextButton_, browseButton_;
    std::shared_ptr<WrongRedo> wrongRedoBll_;
    std::shared_ptr<MyFavorite> myFavoriteBll_;
    std::vector<Questions::Ptr> testsList_;
    os::Value testsJSON_;  // the ranking's reply, handed to the answering screen
    os::Value errorTestsArray_ = os::Value::array(), favTestsArray_ = os::Value::array();
    os::Value originalArray_ = os::Value::array();
    std::int64_t testsCount_ = 0, pageCount_ = 0, pageIndex_ = 1;
    os::Value rankArray_ = os::Value::array();
    std::vector<Questions::Ptr> currentPageTestsArray_;  // what the answering screen opens
};
