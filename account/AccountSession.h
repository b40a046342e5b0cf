#pragma once
// The signed-in user, in one place: what a successful sign-in sets up ("userInfo" in the
// session, the ten-hour re-login timer, "isUserLogout", the first-login flag, the saved
// credentials), the one logout every way out of an account goes through, and the head-photo
// files named after accounts. Main thread only, except headPhotoPath.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/os/Keychain.h"
#include "platform/os/Value.h"
#include "platform/ui/Image.h"

namespace ui {
class ImageView;
}

class AccountSession {
public:
    // "userInfo" is in the session exactly while a user is signed in.
    static bool isLoggedIn();
    static os::Value userInfo();

    // The login body the sign-in and the re-login timer post.
    static std::string loginBody(const std::string& userName, const std::string& password);
    // A sign-in reply's "Body" a session can start from: an object with a non-empty "UserName".
    static bool isUserRecord(const os::Value& body);

    // The start of a session once a sign-in has everything it needs: "userInfo" (the sign-in
    // reply's "Body" with "Pwd" and the personal details' "NickName", "Address", "Birthday",
    // "Sex", "Tel" and "Email", a key missing there left out), the re-login timer,
    // "isUserLogout" NO, and the first-login flag when "LoginCount" is 1.
    static void begin(const os::Value& body, const std::string& password, const os::Value& details);
    // A sign-in the server accepted that did not complete: its session cookie goes, and so does a
    // session it replaced on the server (the header shows nobody). Nothing of it was started.
    static void abandonSignIn();
    // "userInfo" changed by change. Nothing when nobody is signed in.
    static void updateUserInfo(const std::function<void(os::Value&)>& change);
    // After a sign-in from the form, as its switches say: the keychain item "UserNamePwdService"
    // holds the account, and the password only with keepPassword; the defaults "isKeepPassword"
    // and "isAutoLogon" are the switches (1 or 0). Without a keyring no login is saved.
    static void saveCredentials(const std::string& account, const std::string& password, bool keepPassword, bool autoLogon);
    // The saved account and password, when both are non-empty.
    static std::optional<os::Keychain::Item> savedCredentials();
    // A changed password takes the saved one's place, where one is saved.
    static void replaceSavedPassword(const std::string& password);

    // The one logout: stops the re-login timer, removes "userInfo", clears the HTTP client's
    // cookies and shows the side menu's logged-out header. explicitLogout (the side menu's
    // logout, and so the forced one and the personal centre's; the home screen's 注销) also sets
    // "isUserLogout", so the next home screen does not sign in automatically, and turns
    // "isAutoLogon" off, so no later start does either until a sign-in turns it on again. The
    // saved account and password stay.
    static void logout(bool explicitLogout);

    // An account name ("UserName", "Email" or as typed) names a head-photo file only when it is
    // plain: not empty, no "/", not "." or "..", no NUL.
    static bool isPlainName(const std::string& name);
    // "<documents>/head/<name>.jpg" for a plain name; nothing otherwise. Any thread.
    static std::optional<std::string> headPhotoPath(const std::string& name);
    // The head photo saved for the account name; null when none is (or it does not read).
    static ui::Image::Ptr headPhoto(const std::string& name);
    // The picture a head-photo view lies over, so that a user without a photo sees the default
    // head rather than an empty box (the photo view itself keeps showing no picture).
    static std::shared_ptr<ui::ImageView> defaultHeadView(ui::Rect frame);
};
