/*
 * Runs the font-size list. Rows come from kNames, and the check mark comes from parsing the
 * settings screen's label text. A tap writes the label in the same prefix form and stores
 * "fontSize", then reloads the table so the mark moves to the tapped row.
 */
#include "home/FontSizeViewController.h"

#include "core/session/ScreenKit.h"
#include "home/SettingViewController.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/TextField.h"

namespace {

const std::string kPrefix = "当前字体大小为：";

// The first n characters (code points) of text.
std::string firstCharacters(const std::string& text, size_t n) {
    // Deletes the code points from n to the end. For example, n=2 on "中号（默认）" leaves "中号".
    return ui::replaceCharacters(text, {n, ui::characterCount(text)}, "");
}

}  // namespace

// Example: "当前字体大小为：中号（默认）" yields "中号", which matches the row "中号（默认）". Text without the prefix,
// or with nothing after it, checks no row.
bool FontSizeViewController::isChecked(const std::string& settingText, const std::string& rowText) {
    auto at = settingText.find(kPrefix);
    if (at == std::string::npos) return false;
    std::string chosen = firstCharacters(settingText.substr(at + kPrefix.size()), 2);
    return !chosen.empty() && chosen == firstCharacters(rowText, 2);
}

void FontSizeViewController::viewDidLoad() {
    setTitle("字体大小");
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    // The list starts below the navigation bar, as the other lists do.
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("fontSizeTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());
}

int FontSizeViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(kNames.size()); }

std::shared_ptr<ui::TableViewCell> FontSizeViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Each row has its own reuse identifier, so a reused cell always belongs to the same row.
    std::string id = "row" + std::to_string(ip.row);
    auto cell = tv.dequeueReusableCellWithIdentifier(id);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, id);
    std::string name = kNames.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(name);
    // With no settings screen set, no row is checked.
    bool checked = setting_ && isChecked(setting_->lblFontSize().text(), name);
    cell->setAccessoryType(checked ? ui::TableViewCell::AccessoryType::Checkmark : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void FontSizeViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    std::string name = kNames.at(static_cast<size_t>(ip.row));
    // The label is rewritten as prefix plus row name, the form isChecked parses, so the reload
    // below checks the tapped row.
    if (setting_) setting_->lblFontSize().setText(kPrefix + name);
    os::UserDefaults::standardUserDefaults().setObject(os::Value(name), "fontSize");
    tv.reloadData();
}
