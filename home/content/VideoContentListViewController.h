#pragma once
// The lecture courses "VideoContentListVC" ("视频教程"): the bundle's "videoContent" tree of
// groups and videos, narrowed to the chosen subject (the session's "appInfo" "EName"). Every
// top-level entry that keeps nothing for the subject is left out; a group opens its entries of
// the subject, with a "返回" button up one level; a video plays.
#include <memory>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class VideoContentListViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "VideoContentListVC";

    // The levels above the one shown, the nearest last.
    const std::vector<os::Value>& jsonArrForTesting() const { return jsonArr_; }
    const std::shared_ptr<ui::TableView>& videoTableViewForTesting() const { return videoTableView_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // A title without a final ".mp4".
    static std::string shownTitle(const std::string& title);
    // The "返回" button: the level above.
    void backUpdateTableView();
    void playMovie(const std::string& address);

    os::Value videoArr_ = os::Value::array();  // the entries of the level shown
    std::vector<os::Value> jsonArr_;           // the levels above, the nearest last
    std::shared_ptr<ui::TableView> videoTableView_;
};
