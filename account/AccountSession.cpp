#include "account/AccountSession.h"

#include <memory>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/os/UserDefaults.h"

namespace {

std::shared_ptr<AppDelegate> app() { return QBHelper::getAppdelegate(); }

}  // namespace

bool AccountSession::isLoggedIn() { return app()->userSession().contains("userInfo"); }

os::Value AccountSession::userInfo() { return app()->userSession()["userInfo"]; }

void AccountSession::saveCredentials(const std::string& account, const std::string& password) {
    os::Keychain::write(AppDelegate::kKeychainService, account, password);
    auto& defaults = os::UserDefaults::standardUserDefaults();
    defaults.setInteger(1, "isKeepPassword");
    defaults.setInteger(1, "isAutoLogon");
    defaults.synchronize();
}

std::optional<os::Keychain::Item> AccountSession::savedCredentials() {
    auto item = os::Keychain::read(AppDelegate::kKeychainService);
    if (!item || item->account.empty() || item->secret.empty()) return std::nullopt;
    return item;
}

bool AccountSession::isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<std::string> AccountSession::headPhotoPath(const std::string& name) {
    if (!isPlainName(name)) return std::nullopt;
    return QBHelper::headPortraitSavePath() + "/" + name + ".jpg";
}
