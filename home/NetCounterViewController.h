#pragma once
// The traffic screen "netCounter" ("流量统计"): the bytes moved today and this month while not
// on Wi-Fi, as counted by QBLogHelper when the screen loads, and the switch "isEnable3gdown".
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"

class NetCounterViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "netCounter";

    ui::Label& lblDayCountForTesting() { return *lblDayCount_; }
    ui::Label& lblMonCountForTesting() { return *lblMonCount_; }
    ui::Switch& switchEnable3gdownForTesting() { return *switchEnable3gdown_; }

    // "%.2f KB" up to 1024 KB, "%.2f MB" above.
    static std::string countText(std::uint64_t bytes);

    void viewDidLoad() override;

private:
    void enable3gdown(ui::Switch& sender);
    std::shared_ptr<ui::Label> lblDayCount_, lblMonCount_;
    std::shared_ptr<ui::Switch> switchEnable3gdown_;
};
