#pragma once
// The settings screen "softSetting": question font size, screen always on, night colours,
// auto-browse interval, restore defaults, question-bank update and the traffic screen. Every
// change goes straight into the user defaults ("fontSize", "isScreenAlwaysLight", "isNightMode",
// "browseTime"); the screen keeps no settings of its own.
//
// Two forms on one set of cells: the menu form (side menu, 7 rows) and the in-practice form
// (isTest, pushed by the answering screen, 6 rows, no update row), which tells its delegate
// whenever the screen is about to disappear, so the pages follow the new settings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session/SessionScreens.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SettingViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public SettingScreen {
public:
    static constexpr const char* kIdentifier = "softSetting";
    static constexpr double kRowHeight = 44;
    static constexpr double kSliderRowHeight = 65;
    static constexpr double kMinBrowseTime = 1, kMaxBrowseTime = 30;

    // The rows of each form, in order.
    enum class Row { FontSize, ScreenLight, NightMode, UpdateDB, Restore, Traffic, BrowseTime };
    static const std::vector<Row>& rowsOf(bool isTest);

    bool isTestForTesting() const { return isTest_; }
    void setIsTest(bool on) override { isTest_ = on; }
    std::shared_ptr<SettingDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SettingDelegate>& d) override { delegate_ = d; }

    // Outlets, made as the view loads.
    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }
    ui::Label& lblFontSize() { return *lblFontSize_; }
    ui::Label& lblScreenLightForTesting() { return *lblScreenLight_; }
    ui::Switch& switchScreenLightForTesting() { return *switchScreenLight_; }
    ui::Label& lblNightModeForTesting() { return *lblNightMode_; }
    ui::Switch& switchNightModeForTesting() { return *switchNightMode_; }
    ui::View& chongzuoViewForTesting() { return *chongzuoView_; }
    ui::Label& lab_recoverForTesting() { return *lab_recover_; }
    ui::Label& hfLabelForTesting() { return *hfLabel_; }
    ui::Label& lab_dataQuotaForTesting() { return *lab_dataQuota_; }
    ui::Slider& timeSlidForTesting() { return *timeSlid_; }
    ui::Label& lab_browseTimeForTesting() { return *lab_browseTime_; }
    ui::View& browViewForTesting() { return *browView_; }
    ui::Slider& hTimeSlidForTesting() { return *hTimeSlid_; }
    ui::Label& lab_hbrowseTimeForTesting() { return *lab_hbrowseTime_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;


    // Table.
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // Control actions.
    void enableScreenLight(ui::Switch& sender);
    void enableNightMode(ui::Switch& sender);
    void slidChange(ui::Slider& sender);
    void hSlidChange(ui::Slider& sender);
    // Rows.
    void initialSystemSetting();
    void updateDB();

    // "当前字体大小为：<name>", with "（默认）" after the name "中号".
    static std::string fontSizeText(const std::string& name);
    // "browseTime" in whole seconds: a number, or a text read as an integer ("12.000000" is 12).
    static std::optional<int> browseTime();
    void makeCells();
    void showBrowseTime(int seconds, bool bothTexts);
    void pushBelow(const std::string& identifier);

    bool isTest_ = false;
    std::weak_ptr<SettingDelegate> delegate_;
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<std::shared_ptr<ui::TableViewCell>> cells_;  // by Row
    std::shared_ptr<ui::Label> lblFontSize_, lblScreenLight_, lblNightMode_;
    std::shared_ptr<ui::Switch> switchScreenLight_, switchNightMode_;
    std::shared_ptr<ui::View> chongzuoView_, browView_;
    std::shared_ptr<ui::Label> lab_recover_, hfLabel_, lab_dataQuota_, lab_hDataQuota_;
    std::shared_ptr<ui::Slider> timeSlid_, hTimeSlid_;
    std::shared_ptr<ui::Label> lab_browseTime_, lab_hbrowseTime_;
};
