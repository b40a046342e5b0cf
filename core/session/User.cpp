#include "core/session/User.h"

#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"

void User::login(const std::string& json) {
    userService = std::make_shared<UserService>();
    userService->setFinishedBlock(report(&UserDelegate::didLogin, ServerReply::bodyNotNull));
    userService->doPostLogin(ServerApi::apiUrl("1.0/json/User/login"), json);
}

void User::appInfo(const std::string& name) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didAppInfo, ServerReply::bodyNotNull));
    auto app = QBHelper::getAppdelegate();
    bool loggedIn = app && app->userSession().contains("userInfo");
    service->doGetRequest(ServerApi::apiUrl(loggedIn ? "1.0/json/user/SoftInfo/%@" : "1.0/json/user/AppInfo/%@", {name}),
                          true);
}
