#pragma once
// The signed-in user, in one place: "userInfo" in the session, the saved credentials, and the
// head-photo files named after accounts. Main thread only, except headPhotoPath.
#include <optional>
#include <string>

#include "platform/os/Keychain.h"
#include "platform/os/Value.h"

class AccountSession {
public:
    // "userInfo" is in the session exactly while a user is signed in.
    static bool isLoggedIn();
    static os::Value userInfo();

    // The keychain item "UserNamePwdService" and the defaults "isKeepPassword" and "isAutoLogon"
    // (1), written after every successful sign-in. Without a keyring nothing is saved.
    static void saveCredentials(const std::string& account, const std::string& password);
    // The saved account and password, when both are non-empty.
    static std::optional<os::Keychain::Item> savedCredentials();

    // An account name ("UserName", "Email" or as typed) names a head-photo file only when it is
    // plain: not empty, no "/", not "." or "..", no NUL.
    static bool isPlainName(const std::string& name);
    // "<documents>/head/<name>.jpg" for a plain name; nothing otherwise. Any thread.
    static std::optional<std::string> headPhotoPath(const std::string& name);
};
