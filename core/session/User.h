#pragma once
// The account client. Each operation reports to the delegate's callback of the same name with a
// success flag and the reply (NO and no reply when no reply came); a reply that forced a logout
// is never reported. The client stays alive until its request has ended. It lives with the
// session because it reads it (whether a user is logged in).
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/UserService.h"
#include "platform/os/Value.h"

class UserDelegate {
public:
    virtual ~UserDelegate() = default;
    virtual void didRegist(bool ok, const os::Value& json) {}
    virtual void didReSendEmail(bool ok, const os::Value& json) {}
    virtual void didCheckNewUsername(bool ok, const os::Value& json) {}
    virtual void didCheckSMSCode(bool ok, const os::Value& json) {}
    virtual void didLogin(bool ok, const os::Value& json) {}
    virtual void didAppInfo(bool ok, const os::Value& json) {}
    virtual void didFeedback(bool ok, const os::Value& json) {}
    virtual void didFindPassword(bool ok, const os::Value& json) {}
    virtual void didMotifyPassword(bool ok, const os::Value& json) {}
    virtual void didgetVeritifyCodeGetGuid(bool ok, const os::Value& json) {}
    virtual void didVerifyCode(bool ok, const os::Value& json) {}
    virtual void didGetPrimary(bool ok, const os::Value& json) {}
};

class User : public ApiClient<UserDelegate> {
public:
    std::shared_ptr<UserService> userService;

    // POST of the login body to "1.0/json/User/login" with the overlay; didLogin: YES unless
    // "Body" is JSON null.
    void login(const std::string& json);
    // GET "1.0/json/user/AppInfo/<name>", or ".../SoftInfo/<name>" while a user is logged in, with
    // the overlay; didAppInfo: YES when "Body" is application information (isAppInfo).
    void appInfo(const std::string& name);
    // The same in the form signedIn names (a sign-in asks in the signed-in form before its
    // session begins).
    void appInfo(const std::string& name, bool signedIn);

    // The other account operations. Each value goes as one path segment or query value; success
    // is "Body" true unless said otherwise. The bodies are passed as the callers wrote them.
    // POST "1.0/json/User/regist" with the overlay.
    void regist(const std::string& json);
    // POST "1.0/json/user/ReSendEmail".
    void reSendEmail(const std::string& json);
    // GET "1.0/json/user/CheckNewUsername/<name>/<type>" ("Tel" or "Email"): true while no such account exists.
    void checkNewUsername(const std::string& name, const std::string& type);
    // GET "1.0/json/sys/CheckSMSCode/<code>": true for a valid code, "Message" then its number.
    void checkSMSCode(const std::string& code);
    // POST "1.0/json/user/UserSuggestion" with "Client-Type" "iphone" and the overlay.
    void feedback(const std::string& json);
    // GET "1.0/json/User/FindPassword/<address>/a" with the overlay.
    void findPassword(const std::string& address);
    // POST "1.0/json/user/MotifyPassword" ({"Key": SMS code, "Value": new password}).
    void motifyPassword(const std::string& json);
    // The verification server: GET "VerificationCode/CreateGuid" with the overlay; success is
    // "success" equal to the text "true", the identifier in "guid".
    void getVeritifyCodeGetGuid();
    // GET "Verify/VerifyCode?guidCode=&verifyCode=&Tel=&ClientType=iphone&funtion=" with the
    // overlay: the captcha check that sends the SMS code (function "2") or, in recovery ("1"), a
    // code or a recovery mail. The reply is {"isSuccess", "msg"}.
    void postVeritifyCodeGetCode(const std::string& guid, const std::string& code, const std::string& tel,
                                 const std::string& function);
    // GET "1.0/json/user/GetPrimary": "Message" "tel" or "email".
    void GetPrimary();

    // Application information a session can keep: an object whose "Name" (the home screen's
    // title) is a text, not empty. Any other "Body" is a failed reply: the title would lose the
    // subject's name.
    static bool isAppInfo(const os::Value& body);
};
