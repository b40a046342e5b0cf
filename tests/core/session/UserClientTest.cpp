/*
 * Tests the User account client against the reference server that SetUp starts. Each operation
 * sends exactly one request and reports back through a single UserDelegate callback carrying an ok
 * flag and the reply JSON. The recorders log those callbacks into a CallLog, and nextCall yields
 * the next logged call. The table-driven test checks, per operation, which server was hit, the
 * method, the exact percent-encoded target, the POST body as given, and whether the server's
 * answer counted as success.
 */
#include <functional>

#include "core/session/User.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

namespace {

// Overrides only the login and app-info callbacks, the two the first tests use.
struct Recorder : CallLog, UserDelegate {
    void didLogin(bool ok, const Value& json) override { add("didLogin", ok, json); }
    void didAppInfo(bool ok, const Value& json) override { add("didAppInfo", ok, json); }
};

class UserClientTest : public CoreFixture {
protected:
    // The base setup runs before the server starts, and each test gets a fresh recorder.
    void SetUp() override {
        CoreFixture::SetUp();
        startServer();
        recorder = std::make_shared<Recorder>();
    }
    const CallLog::Call& next() { return nextCall(*recorder); }
    std::shared_ptr<Recorder> recorder;
};

TEST_F(UserClientTest, LoginReportsTheUserOrTheRefusal) {
    struct Case {
        const char* body;
        bool ok;
    };
    // The complete login body with the right password succeeds, and the reply's Body holds the
    // user. The wrong password fails, and the refusal's Message carries the server's reason.
    const Case cases[] = {
        {R"({"AppEName":"","Group":0,"ID":0,"LoginCheckCode":"","LoginCount":0,"Pwd":"Pass1234","UserName":"student1"})", true},
        {R"({"Pwd":"wrong","UserName":"student1"})", false},
    };
    for (const auto& c : cases) {
        // Clearing the log makes next() return this case's call, not the previous case's.
        recorder->calls.clear();
        auto user = std::make_shared<User>();
        user->setDelegate(recorder);
        user->login(c.body);
        const auto& call = next();
        EXPECT_EQ(call.callback, "didLogin");
        EXPECT_EQ(call.ok, c.ok) << c.body;
        if (c.ok)
            EXPECT_EQ(call.json["Body"]["UserName"].str(), "student1");
        else
            EXPECT_EQ(call.json["Message"].str(), "用户名或密码错误");
    }
    EXPECT_EQ(requestsTo("/User/login").size(), 2u);
}

// Logged out, appInfo asks AppInfo. Once userInfo is in the session, the same call asks SoftInfo
// instead, so after the two calls each target has exactly one request.
TEST_F(UserClientTest, AppInfoAsksForSoftInfoWhileLoggedIn) {
    auto user = std::make_shared<User>();
    user->setDelegate(recorder);
    user->appInfo("quenlowcore");
    EXPECT_TRUE(next().ok);
    EXPECT_FALSE(recorder->calls.back().json["Body"]["Name"].str().empty());
    app->userSession().set("userInfo", Value::object({{"UserName", "student1"}}));
    user->appInfo("quenlowcore");
    ASSERT_TRUE(waitFor([&] { return recorder->calls.size() == 2; }));
    EXPECT_EQ(requestsTo("/user/AppInfo/quenlowcore").size(), 1u);
    EXPECT_EQ(requestsTo("/user/SoftInfo/quenlowcore").size(), 1u);
}

// Records each account callback under its own name, so a case can check that the right callback
// fired.
struct AllRecorder : CallLog, UserDelegate {
    void didRegist(bool ok, const Value& json) override { add("didRegist", ok, json); }
    void didReSendEmail(bool ok, const Value& json) override { add("didReSendEmail", ok, json); }
    void didCheckNewUsername(bool ok, const Value& json) override { add("didCheckNewUsername", ok, json); }
    void didCheckSMSCode(bool ok, const Value& json) override { add("didCheckSMSCode", ok, json); }
    void didFeedback(bool ok, const Value& json) override { add("didFeedback", ok, json); }
    void didFindPassword(bool ok, const Value& json) override { add("didFindPassword", ok, json); }
    void didMotifyPassword(bool ok, const Value& json) override { add("didMotifyPassword", ok, json); }
    void didgetVeritifyCodeGetGuid(bool ok, const Value& json) override { add("didgetVeritifyCodeGetGuid", ok, json); }
    void didVerifyCode(bool ok, const Value& json) override { add("didVerifyCode", ok, json); }
    void didGetPrimary(bool ok, const Value& json) override { add("didGetPrimary", ok, json); }
};

TEST_F(UserClientTest, EachAccountOperationSendsItsValuesWholeAndJudgesByItsRule) {
    // Points the verification calls at the reference server, so those cases show "verify" as the
    // server instead of "api".
    ServerApi::setVerifyBaseUrl(server->verifyBaseUrl());
    struct Case {
        const char* name;
        std::function<void(User&)> call;
        std::string server{}, method{}, target{}, body{}, callback{};
        bool ok = false;
    };
    const std::string regist = R"({"Tel":"13600000009","Password":"p/?&#","LoginCheckCode":"1"})";
    // Path values are percent-encoded as whole segments, so "a/b?c" becomes a%2Fb%3Fc. "." and
    // ".." become %2E and %2E%2E, which keeps the path from being normalized away. Non-ASCII text
    // goes out as percent-encoded UTF-8 bytes. In the verify query each value is encoded, "g&x=1"
    // becomes g%26x%3D1, and ClientType=iphone and funtion are added after the values.
    const std::vector<Case> cases = {
        {.name = "name check with a slash and a question mark",
         .call = [](User& u) { u.checkNewUsername("a/b?c", "Tel"); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/user/CheckNewUsername/a%2Fb%3Fc/Tel",
         .callback = "didCheckNewUsername",
         .ok = true},
        {.name = "name check of a taken number",
         .call = [](User& u) { u.checkNewUsername("13912345678", "Tel"); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/user/CheckNewUsername/13912345678/Tel",
         .callback = "didCheckNewUsername",
         .ok = false},
        {.name = "code check of ..",
         .call = [](User& u) { u.checkSMSCode(".."); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/sys/CheckSMSCode/%2E%2E",
         .callback = "didCheckSMSCode",
         .ok = false},
        {.name = "code check of .",
         .call = [](User& u) { u.checkSMSCode("."); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/sys/CheckSMSCode/%2E",
         .callback = "didCheckSMSCode",
         .ok = false},
        {.name = "recovery mail to an address with # and non-ASCII",
         .call = [](User& u) { u.findPassword("x#y@例子.cn"); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/User/FindPassword/x%23y%40%E4%BE%8B%E5%AD%90.cn/a",
         .callback = "didFindPassword",
         .ok = false},
        {.name = "recovery mail",
         .call = [](User& u) { u.findPassword("demo@example.com"); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/User/FindPassword/demo%40example.com/a",
         .callback = "didFindPassword",
         .ok = true},
        {.name = "registration body as written",
         .call = [regist](User& u) { u.regist(regist); },
         .server = "api",
         .method = "POST",
         .target = "/api/1.0/json/User/regist",
         .body = regist,
         .callback = "didRegist",
         .ok = false},
        {.name = "password reset by code",
         .call = [](User& u) { u.motifyPassword(R"({"Key":"&","Value":"x"})"); },
         .server = "api",
         .method = "POST",
         .target = "/api/1.0/json/user/MotifyPassword",
         .body = R"({"Key":"&","Value":"x"})",
         .callback = "didMotifyPassword",
         .ok = false},
        {.name = "re-send without a session",
         .call = [](User& u) { u.reSendEmail(R"({"Email":"a@b.cn"})"); },
         .server = "api",
         .method = "POST",
         .target = "/api/1.0/json/user/ReSendEmail",
         .body = R"({"Email":"a@b.cn"})",
         .callback = "didReSendEmail",
         .ok = false},
        {.name = "suggestion",
         .call = [](User& u) { u.feedback(R"({"Content":"<b>hi</b>"})"); },
         .server = "api",
         .method = "POST",
         .target = "/api/1.0/json/user/UserSuggestion",
         .body = R"({"Content":"<b>hi</b>"})",
         .callback = "didFeedback",
         .ok = true},
        {.name = "primary identity without a session",
         .call = [](User& u) { u.GetPrimary(); },
         .server = "api",
         .method = "GET",
         .target = "/api/1.0/json/user/GetPrimary",
         .callback = "didGetPrimary",
         .ok = false},
        {.name = "captcha identifier",
         .call = [](User& u) { u.getVeritifyCodeGetGuid(); },
         .server = "verify",
         .method = "GET",
         .target = "/VerificationCode/CreateGuid",
         .callback = "didgetVeritifyCodeGetGuid",
         .ok = true},
        {.name = "verification with hostile values",
         .call = [](User& u) { u.postVeritifyCodeGetCode("g&x=1", "1 2", "a#b", "2"); },
         .server = "verify",
         .method = "GET",
         .target = "/Verify/VerifyCode?guidCode=g%26x%3D1&verifyCode=1%202&Tel=a%23b&ClientType=iphone&funtion=2",
         .callback = "didVerifyCode",
         .ok = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the server's records leaves only this case's request, which the size check then
        // requires to be exactly one.
        server->clearRecords();
        auto rec = std::make_shared<AllRecorder>();
        auto user = std::make_shared<User>();
        user->setDelegate(rec);
        c.call(*user);
        const auto& call = nextCall(*rec);
        EXPECT_EQ(call.callback, c.callback);
        EXPECT_EQ(call.ok, c.ok) << call.json.toJson();
        auto sent = server->requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].server, c.server);
        EXPECT_EQ(sent[0].method, c.method);
        EXPECT_EQ(sent[0].target, c.target);
        // Only POST cases carry a body, and it must arrive byte for byte as passed, unescaped
        // markup included.
        if (c.method == "POST") {
            EXPECT_EQ(sent[0].body, c.body);
        }
        // The suggestion request also carries the client-type header with the value iphone.
        if (c.callback == "didFeedback") {
            EXPECT_EQ(sent[0].headers["client-type"], "iphone");
        }
    }
}

}  // namespace
