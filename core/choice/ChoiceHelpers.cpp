/*
 * Small helpers for the choice screens: category icon lookup by series type, a failure alert for
 * list requests, writes to user defaults, and a reachability check through the app delegate.
 */
#include "core/choice/ChoiceHelpers.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/os/Bundle.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/AlertView.h"

namespace choice {

std::string categoryIconName(int seriesType) {
    switch (seriesType) {
        case 1: return "category_yiyao";
        case 2: return "category_jianzhu";
        case 3: return "category_caikuai";
        case 4: return "category_qita";
        default: return "";
    }
}

// An unknown series type, or a name with no image, gives null. The scale is divided by 0.3, so a
// scale of 2 becomes about 6.67.
ui::Image::Ptr categoryIcon(int seriesType) {
    std::string name = categoryIconName(seriesType);
    if (name.empty()) return nullptr;
    auto image = ui::Image::imageNamed(name);
    if (!image) return nullptr;
    return image->withScale(image->scale() / 0.3);
}

void showListFailure(const os::Value& reply) {
    // An absent reply shows the localized request-failure text; any other reply shows that the
    // server data does not exist.
    std::string message = reply.isNone() ? os::Bundle::localizedString("requestFaile") : "服务器数据不存在";
    auto alert = std::make_shared<ui::AlertView>("", message, nullptr, std::string("确定"));
    alert->show();
}

void storeInDefaults(const std::string& key, const os::Value& value) {
    auto& defaults = os::UserDefaults::standardUserDefaults();
    // Each write is followed by synchronize.
    defaults.setObject(value, key);
    defaults.synchronize();
}

// Any nonzero value from the delegate counts as reachable.
bool isReachable() { return QBHelper::getAppdelegate()->isReachable() != 0; }

}  // namespace choice
