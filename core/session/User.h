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
    // the overlay; didAppInfo: YES unless "Body" is JSON null.
    void appInfo(const std::string& name);
};
