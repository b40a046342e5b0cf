/*
 * Sends each account request through a fresh service. Its finished block, made by report, gives
 * the delegate a success flag that the given predicate judges from the reply. Login, registration
 * and password recovery keep their UserService in userService, so starting one of them replaces
 * the previous one; the other operations hold their service in a local. ServerApi::apiUrl builds
 * paths for the main API and verifyUrl builds them for the verification server, with each argument
 * filling one %@.
 */
#include "core/session/User.h"

#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"

void User::login(const std::string& json) {
    userService = std::make_shared<UserService>();
    // Login succeeds whenever the reply's "Body" is not null, while most operations here need
    // "Body" to be true.
    userService->setFinishedBlock(report(&UserDelegate::didLogin, ServerReply::bodyNotNull));
    userService->doPostLogin(ServerApi::apiUrl("1.0/json/User/login"), json);
}

void User::appInfo(const std::string& name) {
    auto app = QBHelper::getAppdelegate();
    // A user counts as signed in when the delegate's session holds "userInfo". With no delegate,
    // the AppInfo form is asked.
    appInfo(name, app && app->userSession().contains("userInfo"));
}

void User::appInfo(const std::string& name, bool signedIn) {
    auto service = std::make_shared<AbstractService>();
    // A reply alone is not success here: "Body" must pass isAppInfo, so a body without a usable
    // "Name" is reported as a failure.
    service->setFinishedBlock(report(&UserDelegate::didAppInfo, [](const os::Value& reply) { return isAppInfo(reply["Body"]); }));
    service->doGetRequest(ServerApi::apiUrl(signedIn ? "1.0/json/user/SoftInfo/%@" : "1.0/json/user/AppInfo/%@", {name}), true);
}

bool User::isAppInfo(const os::Value& body) {
    const os::Value& name = body["Name"];
    // For example, {"Name": "Nursing"} passes, while {"Name": ""}, {"Name": 3} or a Body that is
    // not an object fail.
    return body.isObject() && name.isString() && !name.str().empty();
}

void User::regist(const std::string& json) {
    userService = std::make_shared<UserService>();
    userService->setFinishedBlock(report(&UserDelegate::didRegist, ServerReply::bodyIsTrue));
    userService->doPostRegiest(ServerApi::apiUrl("1.0/json/User/regist"), json);
}

void User::reSendEmail(const std::string& json) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didReSendEmail, ServerReply::bodyIsTrue));
    service->doPostRequest(ServerApi::apiUrl("1.0/json/user/ReSendEmail"), json, false);
}

void User::checkNewUsername(const std::string& name, const std::string& type) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didCheckNewUsername, ServerReply::bodyIsTrue));
    service->doGetRequest(ServerApi::apiUrl("1.0/json/user/CheckNewUsername/%@/%@", {name, type}), false);
}

void User::checkSMSCode(const std::string& code) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didCheckSMSCode, ServerReply::bodyIsTrue));
    service->doGetRequest(ServerApi::apiUrl("1.0/json/sys/CheckSMSCode/%@", {code}), false);
}

void User::feedback(const std::string& json) {
    auto service = std::make_shared<AbstractService>();
    // Only feedback sets a client type on its service.
    service->setClientType("iphone");
    service->setFinishedBlock(report(&UserDelegate::didFeedback, ServerReply::bodyIsTrue));
    service->doPostRequest(ServerApi::apiUrl("1.0/json/user/UserSuggestion"), json, true);
}

void User::findPassword(const std::string& address) {
    userService = std::make_shared<UserService>();
    userService->setFinishedBlock(report(&UserDelegate::didFindPassword, ServerReply::bodyIsTrue));
    // The "/a" belongs to the format; only the address is one encoded segment.
    userService->getFindPassword(ServerApi::apiUrl("1.0/json/User/FindPassword/%@/a", {address}));
}

void User::motifyPassword(const std::string& json) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didMotifyPassword, ServerReply::bodyIsTrue));
    service->doPostRequest(ServerApi::apiUrl("1.0/json/user/MotifyPassword"), json, false);
}

namespace {
// The verification server gives "success" as text, so a boolean true does not count. isSuccess
// instead reads "isSuccess" as a boolean.
bool successIsTrueText(const os::Value& reply) { return reply["success"].isString() && reply["success"].str() == "true"; }
bool isSuccess(const os::Value& reply) { return reply["isSuccess"].boolValue(); }
}  // namespace

void User::getVeritifyCodeGetGuid() {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didgetVeritifyCodeGetGuid, successIsTrueText));
    service->doGetRequest(ServerApi::verifyUrl("VerificationCode/CreateGuid"), true);
}

void User::postVeritifyCodeGetCode(const std::string& guid, const std::string& code, const std::string& tel,
                                   const std::string& function) {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didVerifyCode, isSuccess));
    // The four values fill guidCode, verifyCode, Tel and funtion in that order; ClientType is
    // fixed in the format.
    service->doGetRequest(
        ServerApi::verifyUrl("Verify/VerifyCode?guidCode=%@&verifyCode=%@&Tel=%@&ClientType=iphone&funtion=%@",
                             {guid, code, tel, function}),
        true);
}

void User::GetPrimary() {
    auto service = std::make_shared<AbstractService>();
    service->setFinishedBlock(report(&UserDelegate::didGetPrimary, ServerReply::bodyIsTrue));
    service->doGetRequest(ServerApi::apiUrl("1.0/json/user/GetPrimary"), false);
}
