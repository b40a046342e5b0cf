/*
 * Shows the byte counts QBLogHelper keeps for today and for this month, and a switch for the
 * "isEnable3gdown" default. The counts are read once, when the view loads. Each change of the
 * switch writes the default at once.
 */
#include "home/NetCounterViewController.h"

#include <cstdio>

#include "core/session/QBLogHelper.h"
#include "platform/os/UserDefaults.h"

// Divides by 1024 once for KB, and again for MB once the KB value passes 1024. For example, 1536
// bytes give "1.50 KB", exactly 1024 KB stays "1024.00 KB", and 2,097,152 bytes give "2.00 MB".
std::string NetCounterViewController::countText(std::uint64_t bytes) {
    double k = static_cast<double>(bytes) / 1024;
    char buf[64];
    if (k > 1024)
        std::snprintf(buf, sizeof buf, "%.2f MB", k / 1024);
    else
        std::snprintf(buf, sizeof buf, "%.2f KB", k);
    return buf;
}

void NetCounterViewController::viewDidLoad() {
    setTitle("流量统计");
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    // Captions at the left, the counts and the switch at the right end of the screen.
    const double w = v->bounds().width();
    // Places the caption at the left and returns the right-aligned value label at the right end of
    // the row.
    auto row = [&](double y, const std::string& title) {
        v->add<ui::Label>(ui::Rect(20, y, 150, 30), title);
        auto value = v->add<ui::Label>(ui::Rect(w - 150, y, 130, 30));
        value->setTextAlignment(ui::TextAlignment::Right);
        return value;
    };
    auto& log = QBLogHelper::sharedInstance();
    lblDayCount_ = row(84, "今日流量");
    lblDayCount_->setIdentifier("lblDayCount");
    lblDayCount_->setText(countText(log.getDayBytes(QBLogHelper::dayKey())));
    lblMonCount_ = row(124, "本月流量");
    lblMonCount_->setIdentifier("lblMonCount");
    lblMonCount_->setText(countText(log.getMonBytes(QBLogHelper::monthKey())));

    v->add<ui::Label>(ui::Rect(20, 174, 200, 30), "允许非Wi-Fi下载题库");
    switchEnable3gdown_ = v->add<ui::Switch>(ui::Rect(w - 99, 175, 79, 27));
    switchEnable3gdown_->setIdentifier("switchEnable3gdown");
    // Starts from the stored default; enable3gdown writes it back on each change.
    switchEnable3gdown_->setOn(os::UserDefaults::standardUserDefaults().boolForKey("isEnable3gdown"));
    switchEnable3gdown_->addTarget(weakSelf<NetCounterViewController>(), ui::ValueChanged,
                                   [this](ui::Control& c) { enable3gdown(static_cast<ui::Switch&>(c)); });
}

void NetCounterViewController::enable3gdown(ui::Switch& sender) {
    os::UserDefaults::standardUserDefaults().setBool(sender.isOn(), "isEnable3gdown");
}
