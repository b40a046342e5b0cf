#pragma once
// The announcement list "sNotifier" ("信息通知"), opened from the personal centre: the
// announcements of this version and subject as cards, each deletable from the list on this
// screen only (nothing is sent or stored: the next opening shows them all again). No reply or a
// failed one lays the picture "center_noinform" over the screen.
#include <memory>
#include <vector>

#include "core/net/System.h"
#include "platform/os/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SMSNotifierViewController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public SystemDelegate {
public:
    static constexpr const char* kIdentifier = "sNotifier";

    // One card per announcement.
    const std::vector<std::shared_ptr<ui::View>>& msgArrForTesting() const { return msgArr_; }
    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }
    // The "center_noinform" picture, once laid over the screen.
    const std::shared_ptr<ui::ImageView>& noInformViewForTesting() const { return noInform_; }

    void viewDidLoad() override;
    void didServiceAnnouncement(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    // The version the announcements are asked for: the first three characters of the bundle version.
    static std::string announcementVersion();

private:
    // The delete picture of card index: asks, then removes it.
    void deleteCard(int index);
    void removeCard(int index);
    void buildCards();
    void showNoInform();

    // The client of the request in flight.
    std::shared_ptr<System> systemBll_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> noInform_;
    // The announcements of the reply, in server order (deletions remove from it).
    os::Value serviceAmtArr_ = os::Value::array();
    std::vector<std::shared_ptr<ui::View>> msgArr_;
};
