/*
 * Builds all seven cells once, holding both forms' controls, and lets the table show one form.
 * numberOfRowsInSection hides the other form's controls, and rowsOf maps each table row to a Row,
 * which indexes cells_. Switch and slider actions write the user defaults directly and refresh
 * their own detail text. Font size and Traffic push another screen, Update starts a bank download,
 * and Restore writes the default values into both the controls and the defaults. viewDidLoad must
 * run makeCells before it fills the controls.
 */
#include "home/SettingViewController.h"

#include <cmath>

#include "bank/QBHelperUpdate.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "home/FontSizeViewController.h"
#include "home/NetCounterViewController.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/NavigationController.h"

namespace {

os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

const char* kFontSizePrefix = "当前字体大小为：";

std::string screenLightText(bool on) { return std::string("当前设置：屏幕") + (on ? "常亮" : "不常亮"); }
std::string nightModeText(bool on) { return std::string("当前设置：") + (on ? "夜间" : "白天"); }
// Whole seconds, as the sliders round them: 12 gives "自动浏览时间:12秒".
std::string browseTimeText(int seconds) { return "自动浏览时间:" + std::to_string(seconds) + "秒"; }

// The clear background lets the cell's colour show through; titles pass bold as true.
std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& text, double size, bool bold = false) {
    auto label = std::make_shared<ui::Label>(frame, text);
    label->setFont(bold ? ui::Font::boldSystemFontOfSize(size) : ui::Font::systemFontOfSize(size));
    label->setBackgroundColor(ui::Color::clearColor());
    return label;
}

std::shared_ptr<ui::Label> detailLabel(const std::string& text = "") {
    // Sits under a title made at y 3 with height 20, in the same 210-wide column.
    auto label = makeLabel(ui::Rect(15, 23, 210, 18), text, 13);
    label->setTextColor(ui::Color::grayColor());
    return label;
}

std::shared_ptr<ui::Slider> makeSlider(ui::Rect frame) {
    auto slider = std::make_shared<ui::Slider>(frame);
    // Both sliders share this 1 to 30 second range, within which slidChange and hSlidChange round.
    slider->setMinimumValue(SettingViewController::kMinBrowseTime);
    slider->setMaximumValue(SettingViewController::kMaxBrowseTime);
    return slider;
}

}  // namespace

// Built once. The position in a list is the table row, so row 3 is UpdateDB in the menu form but
// Restore in the in-practice form.
const std::vector<SettingViewController::Row>& SettingViewController::rowsOf(bool isTest) {
    static const std::vector<Row> menu = {Row::FontSize, Row::ScreenLight, Row::NightMode, Row::UpdateDB,
                                          Row::Restore,  Row::Traffic,     Row::BrowseTime};
    static const std::vector<Row> practice = {Row::FontSize, Row::ScreenLight, Row::NightMode,
                                              Row::Restore,  Row::Traffic,     Row::BrowseTime};
    return isTest ? practice : menu;
}

std::string SettingViewController::fontSizeText(const std::string& name) {
    return kFontSizePrefix + name + (name == "中号" ? "（默认）" : "");
}

std::optional<int> SettingViewController::browseTime() {
    os::Value v = defaults().objectForKey("browseTime");
    // A key never set reads as none, which viewDidLoad replaces with the text "3"; any value
    // present, number or text, goes through intValue.
    if (v.isNone()) return std::nullopt;
    return static_cast<int>(v.intValue());
}

// The rows are made the phone's width; the table gives them its own, and what lies at their
// right end (the switches) or runs across them (the sliders) follows.
void SettingViewController::makeCells() {
    // Titled cells get a bold title at the top left; untitled ones get their own labels added
    // below.
    auto cell = [this](Row row, const std::string& title, bool withTitle = true) {
        auto c = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "settingCell");
        if (withTitle) c->contentView().addSubview(makeLabel(ui::Rect(15, 3, 210, 20), title, 16, true));
        cells_[static_cast<size_t>(row)] = c;
        return c;
    };
    // Sized before the first cell call, which writes by Row index; seven is the number of Row
    // values.
    cells_.assign(7, nullptr);
    auto weak = weakSelf<SettingViewController>();

    auto font = cell(Row::FontSize, "字体大小");
    lblFontSize_ = detailLabel();
    font->contentView().addSubview(lblFontSize_);
    font->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);

    auto light = cell(Row::ScreenLight, "屏幕常亮");
    lblScreenLight_ = detailLabel();
    light->contentView().addSubview(lblScreenLight_);
    // Placed at x 226 with a flexible left margin, so it keeps its distance from the right edge as
    // the table widens the cell.
    switchScreenLight_ = light->contentView().add<ui::Switch>(ui::Rect(226, 8, 79, 27));
    switchScreenLight_->setIdentifier("switchScreenLight");
    switchScreenLight_->setAutoresizingMask(ui::FlexibleLeftMargin);
    switchScreenLight_->addTarget(weak, ui::ValueChanged,
                                  [this](ui::Control& c) { enableScreenLight(static_cast<ui::Switch&>(c)); });
    // The switch does the work, so tapping the row shows no highlight.
    light->selectionStyle = ui::TableViewCell::SelectionStyle::None;

    auto night = cell(Row::NightMode, "夜间模式");
    lblNightMode_ = detailLabel();
    night->contentView().addSubview(lblNightMode_);
    switchNightMode_ = night->contentView().add<ui::Switch>(ui::Rect(226, 8, 79, 27));
    switchNightMode_->setIdentifier("switchNightMode");
    switchNightMode_->setAutoresizingMask(ui::FlexibleLeftMargin);
    switchNightMode_->addTarget(weak, ui::ValueChanged,
                                [this](ui::Control& c) { enableNightMode(static_cast<ui::Switch&>(c)); });
    night->selectionStyle = ui::TableViewCell::SelectionStyle::None;

    auto update = cell(Row::UpdateDB, "", false);
    // One view holds the update row's title and detail so that both hide in one call in the
    // in-practice form; it widens with the cell.
    chongzuoView_ = update->contentView().add<ui::View>(ui::Rect(0, 0, 300, 44));
    chongzuoView_->setAutoresizingMask(ui::FlexibleWidth);
    chongzuoView_->addSubview(makeLabel(ui::Rect(15, 3, 210, 20), "题库更新", 16, true));
    chongzuoView_->addSubview(detailLabel("检查并下载最新的题库"));

    auto restore = cell(Row::Restore, "", false);
    // Two labels with the same text in the same place: lab_recover_ is the menu form's and
    // hfLabel_ the in-practice form's, and numberOfRowsInSection hides one of them.
    lab_recover_ = makeLabel(ui::Rect(15, 0, 210, 44), "恢复默认设置", 16, true);
    hfLabel_ = makeLabel(ui::Rect(15, 0, 210, 44), "恢复默认设置", 16, true);
    restore->contentView().addSubview(lab_recover_);
    restore->contentView().addSubview(hfLabel_);

    auto traffic = cell(Row::Traffic, "", false);
    // The same pairing as the Restore row: lab_dataQuota_ for the menu form, lab_hDataQuota_ for
    // the in-practice form.
    lab_dataQuota_ = makeLabel(ui::Rect(15, 0, 210, 44), "流量统计", 16, true);
    lab_hDataQuota_ = makeLabel(ui::Rect(15, 0, 210, 44), "流量统计", 16, true);
    traffic->contentView().addSubview(lab_dataQuota_);
    traffic->contentView().addSubview(lab_hDataQuota_);
    traffic->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);

    auto browse = cell(Row::BrowseTime, "", false);
    // Menu form: the label and slider sit directly in the cell.
    lab_browseTime_ = makeLabel(ui::Rect(15, 5, 290, 20), "", 15);
    timeSlid_ = makeSlider(ui::Rect(15, 30, 290, 30));
    timeSlid_->setIdentifier("timeSlid");
    for (auto* v : {static_cast<ui::View*>(lab_browseTime_.get()), static_cast<ui::View*>(timeSlid_.get())})
        v->setAutoresizingMask(ui::FlexibleWidth);
    browse->contentView().addSubview(lab_browseTime_);
    browse->contentView().addSubview(timeSlid_);
    // In-practice form: a container, 5 points lower, holds its own label and slider, so the whole
    // form hides in one call.
    browView_ = browse->contentView().add<ui::View>(ui::Rect(0, 5, 320, 60));
    lab_hbrowseTime_ = makeLabel(ui::Rect(15, 0, 290, 20), "", 15);
    hTimeSlid_ = makeSlider(ui::Rect(15, 25, 290, 30));
    hTimeSlid_->setIdentifier("hTimeSlid");
    for (auto* v : {static_cast<ui::View*>(browView_.get()), static_cast<ui::View*>(lab_hbrowseTime_.get()),
                    static_cast<ui::View*>(hTimeSlid_.get())})
        v->setAutoresizingMask(ui::FlexibleWidth);
    browView_->addSubview(lab_hbrowseTime_);
    browView_->addSubview(hTimeSlid_);
    browse->selectionStyle = ui::TableViewCell::SelectionStyle::None;
}

void SettingViewController::viewDidLoad() {
    setTitle("软件设置");
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    // The list starts below the navigation bar, as the other lists do.
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("settingTable");
    // The outlets used below exist only after this.
    makeCells();

    // 1. Screen always on.
    bool light = defaults().boolForKey("isScreenAlwaysLight");
    switchScreenLight_->setOn(light);
    lblScreenLight_->setText(screenLightText(light));
    // 2. Font size, by the stored name.
    lblFontSize_->setText(fontSizeText(defaults().objectForKey("fontSize").stringValue()));
    // 3. Both sliders report every move.
    auto weak = weakSelf<SettingViewController>();
    timeSlid_->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) { slidChange(static_cast<ui::Slider&>(c)); });
    hTimeSlid_->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) { hSlidChange(static_cast<ui::Slider&>(c)); });
    // Continuous, so the value and text follow the thumb while it moves, not only when it is
    // released.
    timeSlid_->setContinuous(true);
    hTimeSlid_->setContinuous(true);
    // 4. The auto-browse interval; a missing one is stored as the text "3".
    auto seconds = browseTime();
    if (!seconds) {
        // Stored as text here but as an integer by the sliders; browseTime reads either.
        defaults().setObject(os::Value("3"), "browseTime");
        defaults().synchronize();
        seconds = 3;
    }
    // Both forms' sliders get the value, and bothTexts true sets both texts.
    timeSlid_->setValue(*seconds);
    hTimeSlid_->setValue(*seconds);
    showBrowseTime(*seconds, true);
    // 5. Night colours.
    bool night = defaults().boolForKey("isNightMode");
    switchNightMode_->setOn(night);
    lblNightMode_->setText(nightModeText(night));

    // Data source and delegate are set last, once every cell and control holds its stored value.
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());
}

void SettingViewController::viewWillDisappear(bool) {
    // Also when the font-size list or the traffic screen covers this screen: the pages then
    // follow at once, and again when the screen is finally left.
    auto d = delegate();
    // No delegate, or one already released, leaves nothing to tell.
    if (!d) return;
    d->refreshView();
    d->enableScreenLight(switchScreenLight_->isOn());
}

void SettingViewController::showBrowseTime(int seconds, bool bothTexts) {
    // With bothTexts false only the in-practice form's text changes; that text is set on every
    // call.
    if (bothTexts) lab_browseTime_->setText(browseTimeText(seconds));
    lab_hbrowseTime_->setText(browseTimeText(seconds));
}

void SettingViewController::enableScreenLight(ui::Switch& sender) {
    lblScreenLight_->setText(screenLightText(sender.isOn()));
    // Stored as 1 or 0; viewDidLoad reads it back with boolForKey.
    defaults().setInteger(sender.isOn() ? 1 : 0, "isScreenAlwaysLight");
}

void SettingViewController::enableNightMode(ui::Switch& sender) {
    lblNightMode_->setText(nightModeText(sender.isOn()));
    defaults().setInteger(sender.isOn() ? 1 : 0, "isNightMode");
}

void SettingViewController::slidChange(ui::Slider& sender) {
    // Rounds to whole seconds and snaps the thumb there (4.6 becomes 5, 4.4 becomes 4); each move
    // is written and synchronized at once.
    int v = static_cast<int>(std::lround(sender.value()));
    sender.setValue(v);
    showBrowseTime(v, true);
    defaults().setInteger(v, "browseTime");
    defaults().synchronize();
}

void SettingViewController::hSlidChange(ui::Slider& sender) {
    int v = static_cast<int>(std::lround(sender.value()));
    sender.setValue(v);
    // Only the in-practice text changes; the value goes to the same key the menu slider writes.
    showBrowseTime(v, false);
    defaults().setInteger(v, "browseTime");
    defaults().synchronize();
}

void SettingViewController::initialSystemSetting() {
    // The controls and texts are set to the default values first; the user defaults then take the
    // same values and are synchronized once.
    lblScreenLight_->setText(screenLightText(false));
    switchScreenLight_->setOn(false);
    lblFontSize_->setText(fontSizeText("中号"));
    lblNightMode_->setText(nightModeText(false));
    // Both forms' sliders and texts follow the stored interval, as they do when the screen loads.
    timeSlid_->setValue(3);
    hTimeSlid_->setValue(3);
    showBrowseTime(3, true);
    switchNightMode_->setOn(false);
    defaults().setInteger(0, "isScreenAlwaysLight");
    defaults().setObject(os::Value("中号"), "fontSize");
    defaults().setInteger(0, "isNightMode");
    defaults().setInteger(3, "browseTime");
    defaults().synchronize();
}

void SettingViewController::updateDB() {
    auto& session = QBHelper::getAppdelegate()->downSession();
    // The session's current list, or an empty object when there is none, is kept as
    // "oldJsonObject" before the download starts.
    os::Value previous = session["jsonObject"].isNone() ? os::Value::object() : session["jsonObject"];
    QBHelperUpdate::setDownSessionFlags(false, true, QBHelperUpdate::isHavefileName(), false, true);
    session.set("oldJsonObject", previous);
    // The completion runs on the update screen's worker and holds nothing of this screen.
    QBHelperUpdate::downloadDBWithCancelBlock([] {}, [](bool) { QBHelperUpdate::refreshJsonObject(); }, [] {});
}

void SettingViewController::pushBelow(const std::string& identifier) {
    auto vc = ScreenRegistry::instantiate(identifier);
    // Only the font-size list is handed this screen; the traffic screen gets nothing.
    if (auto list = std::dynamic_pointer_cast<FontSizeViewController>(vc)) list->setSetting(self<SettingViewController>());
    ScreenRegistry::push(*this, vc);
}

// Runs on each table reload. Both forms share the cells, so the controls of the form not in use
// are hidden each time before the rows are given out.
int SettingViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The other form's controls stay hidden.
    for (ui::View* v : {static_cast<ui::View*>(chongzuoView_.get()), static_cast<ui::View*>(lab_recover_.get()),
                        static_cast<ui::View*>(lab_dataQuota_.get()), static_cast<ui::View*>(timeSlid_.get()),
                        static_cast<ui::View*>(lab_browseTime_.get())})
        v->setHidden(isTest_);
    for (ui::View* v : {static_cast<ui::View*>(hfLabel_.get()), static_cast<ui::View*>(lab_hDataQuota_.get()),
                        static_cast<ui::View*>(browView_.get())})
        v->setHidden(!isTest_);
    return static_cast<int>(rowsOf(isTest_).size());
}

std::shared_ptr<ui::TableViewCell> SettingViewController::cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // The table row picks a Row from the current form, and that Row picks the cell; a row beyond
    // the form's list throws from at.
    return cells_.at(static_cast<size_t>(rowsOf(isTest_).at(static_cast<size_t>(ip.row))));
}

std::optional<double> SettingViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // Only the interval row, with its slider under its text, is 65 high; the rest are 44.
    return rowsOf(isTest_).at(static_cast<size_t>(ip.row)) == Row::BrowseTime ? kSliderRowHeight : kRowHeight;
}

void SettingViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    // Rows whose controls act on their own (the switches and the interval) do nothing when
    // selected.
    switch (rowsOf(isTest_).at(static_cast<size_t>(ip.row))) {
        case Row::FontSize: pushBelow(FontSizeViewController::kIdentifier); break;
        case Row::UpdateDB: updateDB(); break;
        // Restore acts at once, with no confirmation.
        case Row::Restore: initialSystemSetting(); break;
        case Row::Traffic: pushBelow(NetCounterViewController::kIdentifier); break;
        default: break;
    }
}
