#pragma once
// The free lectures "VideoFreeListVC" ("免费视频"): the bundle's "videoFree" list; a row shows the
// title without its last four characters (its ".mp4") and plays its video.
#include <memory>

#include "platform/os/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class VideoFreeListViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "VideoFreeListVC";

    const std::shared_ptr<ui::TableView>& videoTableViewForTesting() const { return videoTableView_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // A title without its last four characters (not bytes); a shorter one unchanged.
    static std::string shownTitle(const std::string& title);
    void playMovie(const std::string& address);

    os::Value videoArr_ = os::Value::array();
    std::shared_ptr<ui::TableView> videoTableView_;
};
