#include "core/session/User.h"
#include "tests/core/session/CoreFixture.h"

using os::Value;

namespace {

struct Recorder : CallLog, UserDelegate {
    void didLogin(bool ok, const Value& json) override { add("didLogin", ok, json); }
    void didAppInfo(bool ok, const Value& json) override { add("didAppInfo", ok, json); }
};

class UserClientTest : public CoreFixture {
protected:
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
    const Case cases[] = {
        {R"({"AppEName":"","Group":0,"ID":0,"LoginCheckCode":"","LoginCount":0,"Pwd":"Pass1234","UserName":"student1"})", true},
        {R"({"Pwd":"wrong","UserName":"student1"})", false},
    };
    for (const auto& c : cases) {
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

}  // namespace
