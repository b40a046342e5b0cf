/*
 * Builds the share screen: a table of three share methods, each stored as an object with its row
 * text and an action number. A tap picks the action by that number and opens an address. The mail
 * address comes from mailtoURL and the two microblog addresses from their builders. All three
 * builders put together ContentSettings values and the query helper, so every address reflects the
 * settings at the moment of the tap.
 */
#include "home/SoftShareViewController.h"

#include "core/session/ScreenKit.h"
#include "home/content/ContentSettings.h"
#include "platform/os/Encoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableViewCell.h"

namespace {

// "key=value" pairs, each value encoded as one query value.
std::string query(std::initializer_list<std::pair<const char*, std::string>> pairs) {
    // Builds the query part of an address: the first pair gets "?" and each later pair "&". Keys
    // are appended as given and only values go through os::percentEncode, so keys must already be
    // URL-safe. An empty value still yields "key=", and an empty list yields an empty string.
    std::string out;
    for (const auto& [key, value] : pairs) {
        out += out.empty() ? "?" : "&";
        out += key;
        out += "=" + os::percentEncode(value);
    }
    return out;
}

}  // namespace

std::string SoftShareViewController::mailtoURL() {
    std::string cc;
    // Joins the copy recipients with bare commas, so ["a@x", "b@y"] gives "a@x,b@y". With no copy
    // recipients, cc stays empty and the query still carries "cc=".
    for (const auto& address : ContentSettings::mailCopyRecipients()) cc += (cc.empty() ? "" : ",") + address;
    // The recipient keeps its "@"; everything else of it and every value are encoded.
    return "mailto:" + os::percentEncode(ContentSettings::mailRecipient(), "-._~@") +
           query({{"cc", cc},
                  {"subject", ContentSettings::mailSubject()},
                  {"body", ContentSettings::shareText() + ContentSettings::downloadPageURL()}});
}

std::string SoftShareViewController::sinaWeiboShareURL() {
    // The base ends in "/" (ContentSettings::folder), so the page path appends cleanly.
    return ContentSettings::sinaWeiboURL() + "share/share.php" +
           query({{"appkey", ""}, {"url", ContentSettings::downloadPageURL()}, {"title", ContentSettings::shareText()}});
}

std::string SoftShareViewController::tencentWeiboShareURL() {
    // Every pair is emitted, including the two with empty values, in this order.
    return ContentSettings::tencentWeiboURL() + "index.php" +
           query({{"c", "share"},
                  {"a", "index"},
                  {"url", ContentSettings::downloadPageURL()},
                  {"pic", ""},
                  {"appkey", ""},
                  {"title", ContentSettings::shareText()}});
}

void SoftShareViewController::viewDidLoad() {
    auto v = view();
    setTitle("软件分享");
    shareTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    shareTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    shareTableView_->setIdentifier("shareTableView");
    shareTableView_->setDataSource(self<ui::TableViewDataSource>());
    shareTableView_->setDelegate(self<ui::TableViewDelegate>());
    // "Sort" carries the action separately from the row position, so reordering these rows keeps
    // each one's action.
    for (auto [row, sort] : {std::pair{"通过邮件分享", 0}, std::pair{"分享到新浪微博", 1}, std::pair{"分享到腾讯微博", 2}})
        softShareArray_.push_back(os::Value::object({{"ShareModel", row}, {"Sort", sort}}));
    // Rows are added after the delegates are set, so this reload is what first shows them.
    shareTableView_->reloadData();
}

void SoftShareViewController::launchMailAppOnDevice() { ui::Application::sharedApplication().openURL(mailtoURL()); }

// One section; every row comes from softShareArray_.
int SoftShareViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(softShareArray_.size()); }

std::shared_ptr<ui::TableViewCell> SoftShareViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "shareCell";
    // Reuses a cell queued under "shareCell" or makes one. Text and accessory are set on every
    // call, so a reused cell never keeps an old caption.
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    cell->textLabel().setText(softShareArray_.at(static_cast<size_t>(ip.row))["ShareModel"].str());
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

// The row is deselected before the range check, so an out-of-range tap still clears its highlight.
void SoftShareViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= softShareArray_.size()) return;
    // The action is read from the entry's "Sort", not from the row index. A number other than 0 to
    // 2 does nothing.
    switch (softShareArray_.at(static_cast<size_t>(ip.row))["Sort"].intValue()) {
        // No composer exists here: the phone's fallback, the mail program.
        case 0: launchMailAppOnDevice(); break;
        case 1: ui::Application::sharedApplication().openURL(sinaWeiboShareURL()); break;
        case 2: ui::Application::sharedApplication().openURL(tencentWeiboShareURL()); break;
        default: break;
    }
}
