/*
 * Sends the account requests and reports them through User's own report, which turns a reply into
 * a delegate call with a success flag.
 */
#include "core/net/User.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"

// The block keeps the client alive. With no delegate it reports nothing, and a None reply gives
// false without calling the rule.
AbstractService::FinishedBlock User::report(void (UserDelegate::*callback)(bool, const os::Value&),
                                            bool (*rule)(const os::Value&)) {
    auto self = shared_from_this();
    return [self, callback, rule](AbstractService&, const os::Value& reply) {
        auto d = self->delegate();
        if (!d) return;
        ((*d).*callback)(!reply.isNone() && rule(reply), reply);
    };
}

void User::login(const std::string& json) {
    userService = std::make_shared<UserService>();
    userService->setFinishedBlock(report(&UserDelegate::didLogin, ServerReply::bodyNotNull));
    userService->doPostLogin(ServerApi::apiUrl("1.0/json/User/login"), json);
}

void User::appInfo(const std::string& name) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didAppInfo, ServerReply::bodyNotNull));
    // The path follows the session: SoftInfo when it holds "userInfo", AppInfo otherwise.
    bool loggedIn = QBHelper::getAppdelegate()->userSession().contains("userInfo");
    service->doGetRequest(ServerApi::apiUrl(loggedIn ? "1.0/json/user/SoftInfo/%@" : "1.0/json/user/AppInfo/%@", {name}),
                          true);
}
