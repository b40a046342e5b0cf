/*
 * Fetches the chosen subject's application information through a User whose delegate is the shared
 * helper, stores the reply's "Body" in the session as "appInfo", and then builds the home screen's
 * title label from that name and the bundle's short version. On failure an alert shows a failure
 * text chosen from the reply. The helper is one instance kept for the whole run by a
 * function-local static.
 */
#include "core/session/QBNetworkHelper.h"

#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Label.h"

std::shared_ptr<QBNetworkHelper> QBNetworkHelper::shared() {
    static auto helper = std::make_shared<QBNetworkHelper>();
    return helper;
}

void QBNetworkHelper::getAppInfo(const std::string& subjectEName) {
    if (!kit::reachableOrAlert()) return;
    auto user = std::make_shared<User>();
    // The callback goes to the shared instance, which the static in shared() keeps alive for the
    // whole run.
    user->setDelegate(shared());
    user->appInfo(subjectEName);
}

void QBNetworkHelper::didAppInfo(bool ok, const os::Value& json) {
    if (ok) {
        QBHelper::getAppdelegate()->userSession().set("appInfo", json["Body"]);
        setMinNavigationTitle();
        return;
    }
    // A "Body" that came and names no subject was refused here, not by the server, whose own
    // "Message" may well say it succeeded: the text of a failed request.
    bool refusedHere = ServerReply::answered(json) && !json["Body"].isNull();
    kit::alert(os::Bundle::localizedString("alertTitle"), refusedHere ? kit::failureText(os::Value()) : kit::failureText(json),
               {"OK"});
}

std::string QBNetworkHelper::titleVersion(const std::string& shortVersion) {
    auto dot = shortVersion.find('.');
    // A version without a dot is shown unchanged: "7" stays "7".
    if (dot == std::string::npos) return shortVersion;
    std::string out = shortVersion.substr(0, dot + 1);
    for (size_t i = dot + 1; i < shortVersion.size(); ++i)
        if (shortVersion[i] != '.') out += shortVersion[i];
    return out;
}

void QBNetworkHelper::setMinNavigationTitle() {
    auto app = QBHelper::getAppdelegate();
    auto* item = app->mainNavigationItem();
    std::string name = app->userSession()["appInfo"]["Name"].stringValue();
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 240, 44));
    label->setBackgroundColor(ui::Color::clearColor());
    label->setFont(ui::Font::boldSystemFontOfSize(17));
    label->setShadowColor(ui::Color::blackColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::whiteColor());
    label->setNumberOfLines(0);
    label->setText(kit::shownText(name) + "v" + titleVersion(os::Bundle::shortVersion()));
    // The label is built even without a main navigation item; only its installation is skipped
    // then, so no title is shown.
    if (!item) return;
    item->setTitleView(label);
    // The back button of screens pushed from the home screen gets this fixed, plain-style title.
    item->setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("首页", ui::BarButtonItem::Style::Plain));
}
