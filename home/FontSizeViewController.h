#pragma once
// The font-size list "fontSizeSetting" ("字体大小"), pushed by the settings screen: the five
// sizes QBHelper::FontSize knows, a check mark on the one the settings screen shows, and a tap
// that stores the row's text as "fontSize" and rewrites the settings screen's text.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SettingViewController;

class FontSizeViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "fontSizeSetting";
    static constexpr std::array<const char*, 5> kNames = {"小号", "中号（默认）", "大号", "特大", "超大"};

    // The settings screen that pushed this list (held strongly, as its label is read and written).
    void setSetting(std::shared_ptr<SettingViewController> setting) { setting_ = std::move(setting); }
    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }


    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // Whether a row carries the check mark for the settings text: the two characters after
    // "当前字体大小为：" equal the row text's first two.
    static bool isChecked(const std::string& settingText, const std::string& rowText);
    std::shared_ptr<SettingViewController> setting_;
    std::shared_ptr<ui::TableView> tableView_;
};
