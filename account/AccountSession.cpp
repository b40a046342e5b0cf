/*
 * Keeps the signed-in state in the app delegate's userSession, in the user defaults and in the
 * keychain. begin writes "userInfo" and starts the re-login timer. logout stops the timer, removes
 * "userInfo" and clears cookies; abandonSignIn routes either to it or to a bare cookie clear.
 * saveCredentials, savedCredentials and replaceSavedPassword share one keychain service, and a
 * saved item counts only when both its account and its secret are non-empty. Head photos are
 * looked up by account name in the head-portrait folder, after isPlainName turns away names that
 * could leave it.
 */
#include "account/AccountSession.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/SessionScreens.h"
#include "platform/os/HttpClient.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/ImageView.h"

namespace {

// Fetches the delegate on each call rather than holding it.
std::shared_ptr<AppDelegate> app() { return QBHelper::getAppdelegate(); }

}  // namespace

bool AccountSession::isLoggedIn() { return app()->userSession().contains("userInfo"); }

os::Value AccountSession::userInfo() { return app()->userSession()["userInfo"]; }

std::string AccountSession::loginBody(const std::string& userName, const std::string& password) {
    // The check code is the machine's address when QBHelper has one, else empty; the other numeric
    // fields are always sent as 0.
    return os::Value::object({{"AppEName", ""},
                              {"Group", 0},
                              {"ID", 0},
                              {"LoginCheckCode", QBHelper::macaddress().value_or("")},
                              {"LoginCount", 0},
                              {"Pwd", password},
                              {"UserName", userName}})
        .toJson();
}

bool AccountSession::isUserRecord(const os::Value& body) {
    return body.isObject() && body["UserName"].isString() && !body["UserName"].str().empty();
}

void AccountSession::begin(const os::Value& body, const std::string& password, const os::Value& details) {
    auto delegate = app();
    os::Value info = body;
    info.set("Pwd", password);
    // Details win over the body. A key present in details replaces the body's value, and a key
    // missing from details is erased even if the body had it; for example, no "Tel" in details
    // means no "Tel" in userInfo.
    for (const char* key : {"NickName", "Address", "Birthday", "Sex", "Tel", "Email"}) {
        if (details.contains(key))
            info.set(key, details[key]);
        else
            info.erase(key);
    }
    // userInfo is stored before the timer fires and before isUserLogout is cleared, so isLoggedIn
    // is already true when they run.
    delegate->userSession().set("userInfo", info);
    delegate->fireAutoLoginTimer();
    delegate->userSession().set("isUserLogout", false);
    // This only sets the first-login flag; nothing here clears it on a later sign-in.
    if (info["LoginCount"].intValue() == 1) delegate->setIsfirstLogin(true);
}

void AccountSession::abandonSignIn() {
    // logout(false) clears cookies too, so both branches end with no session cookie; only the
    // first also tears down "userInfo" and the timer.
    if (isLoggedIn())
        logout(false);
    else
        os::HttpClient::shared().clearCookies();
}

void AccountSession::updateUserInfo(const std::function<void(os::Value&)>& change) {
    // For a signed-out user change is not called and nothing is written.
    if (!isLoggedIn()) return;
    os::Value info = userInfo();
    // change works on the value read from the session, and the result is written back whole under
    // "userInfo".
    change(info);
    app()->userSession().set("userInfo", info);
}

void AccountSession::saveCredentials(const std::string& account, const std::string& password, bool keepPassword,
                                     bool autoLogon) {
    // With keepPassword false an empty secret is written. savedCredentials then reports no saved
    // login, so replaceSavedPassword writes nothing either.
    os::Keychain::write(AppDelegate::kKeychainService, account, keepPassword ? password : std::string());
    auto& defaults = os::UserDefaults::standardUserDefaults();
    defaults.setInteger(keepPassword ? 1 : 0, "isKeepPassword");
    defaults.setInteger(autoLogon ? 1 : 0, "isAutoLogon");
    defaults.synchronize();
}

void AccountSession::replaceSavedPassword(const std::string& password) {
    if (auto saved = savedCredentials()) os::Keychain::write(AppDelegate::kKeychainService, saved->account, password);
}

std::optional<os::Keychain::Item> AccountSession::savedCredentials() {
    auto item = os::Keychain::read(AppDelegate::kKeychainService);
    // A missing item, an empty account or an empty secret all give nullopt.
    if (!item || item->account.empty() || item->secret.empty()) return std::nullopt;
    return item;
}

void AccountSession::logout(bool explicitLogout) {
    auto delegate = app();
    // The timer is stopped before "userInfo" goes, so no re-login starts from a session that is
    // being removed.
    delegate->stopAutoLoginTimer();
    delegate->userSession().erase("userInfo");
    if (explicitLogout) {
        delegate->userSession().set("isUserLogout", true);
        auto& defaults = os::UserDefaults::standardUserDefaults();
        defaults.setInteger(0, "isAutoLogon");
        defaults.synchronize();
    }
    os::HttpClient::shared().clearCookies();
    // Only a side menu of type EvenMoreMenu is told; any other controller there is left alone.
    if (auto menu = std::dynamic_pointer_cast<EvenMoreMenu>(delegate->evenMoreVC())) menu->showLoggedOutHeader();
}

bool AccountSession::isPlainName(const std::string& name) {
    // Lone "." and ".." are rejected, but names that merely contain dots, such as "a.b" or "a..b",
    // pass, since without "/" they stay a single file name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<std::string> AccountSession::headPhotoPath(const std::string& name) {
    if (!isPlainName(name)) return std::nullopt;
    return QBHelper::headPortraitSavePath() + "/" + name + ".jpg";
}

ui::Image::Ptr AccountSession::headPhoto(const std::string& name) {
    auto path = headPhotoPath(name);
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path through ec instead of throwing;
    // either way the result is null.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return nullptr;
    return ui::Image::imageWithContentsOfFile(*path);
}

std::shared_ptr<ui::ImageView> AccountSession::defaultHeadView(ui::Rect frame) {
    auto v = std::make_shared<ui::ImageView>(frame);
    v->setIdentifier("defaultHead");
    v->setImage(ui::Image::imageNamed("defalut_userheader"));
    return v;
}
