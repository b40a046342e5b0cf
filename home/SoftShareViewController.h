#pragma once
// The share screen "softShare": recommends the application by mail or on the two microblog
// services. This platform has no mail composer, so the mail row always takes the phone's fallback:
// the mailto URL goes to the desktop's mail program. The microblog rows open their services'
// share pages in the browser. Every query value is encoded on its own, so an address holding "&"
// or "#" cannot cut the text or the link.
#include <memory>
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SoftShareViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "softShare";

    const std::shared_ptr<ui::TableView>& shareTableViewForTesting() const { return shareTableView_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // The addresses each row opens.
    static std::string mailtoURL();
    static std::string sinaWeiboShareURL();
    static std::string tencentWeiboShareURL();
    void launchMailAppOnDevice();

    // The share methods {"ShareModel": the row text, "Sort": the action}.
    os::Value softShareArray_ = os::Value::array();
    // The mail composer on screen: never on this platform.
    std::shared_ptr<ui::NavigationController> currentModalViewController_;
    std::shared_ptr<ui::TableView> shareTableView_;
};
