#pragma once
// The handouts "lectureTeach" ("讲义教学"): the chapters of the chosen subject's bank that carry
// a handout; a tap shows the handout's HTML as content that runs no script, in place of the list,
// until the screen is left. No bank: an empty list.
#include <memory>
#include <vector>

#include "core/store/TeachHandoutDAO.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class LectureTeachViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "lectureTeach";

    const std::shared_ptr<ui::TableView>& LectureTableViewForTesting() const { return tableView_; }
    const std::shared_ptr<ui::WebView>& contentWebViewForTesting() const { return contentWebView_; }

    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    std::vector<TeachHandout> lectureArr_, lectureAllArr_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::WebView> contentWebView_;
};
