/*
 * Thin wrappers that route the practice screens' alerts, localized texts, reply messages and
 * reachability check to the shared helper, the bundle and the application delegate.
 */
#include "practice/PracticeAlerts.h"

#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/os/Bundle.h"

namespace practicealerts {

void show(const std::string& title, const std::string& message, const std::string& button) {
    QBHelper::createAlert(title, message, button);
}

std::string text(const std::string& key) { return os::Bundle::localizedString(key); }

std::string messageOr(const os::Value& reply, const std::string& key) {
    std::string message = ServerReply::message(reply);
    return message.empty() ? text(key) : message;
}

bool reachableOrAlert() {
    auto app = QBHelper::getAppdelegate();
    // Without an application delegate the network counts as reachable and no alert appears.
    return !app || app->reachableOrAlert();
}

}  // namespace practicealerts
