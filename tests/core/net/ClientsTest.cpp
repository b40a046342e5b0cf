/*
 * Tests the RandomTest and System clients against the reference server, and the static path and
 * URL building of ServerApi. Recorder stands in as a delegate and keeps each callback in a
 * CallLog. The fixture starts the server before each test, and next() runs the main loop until a
 * callback has arrived. The server's request log, read through requestsTo, shows what actually
 * went out.
 */
#include "core/net/RandomTest.h"
#include "core/net/System.h"
#include "tests/core/net/NetFixture.h"

using os::Value;

namespace {

// Each didGetRandomTest is appended with its flag and reply, so a test reads the callbacks in the
// order they came.
struct Recorder : CallLog, RandomTestDelegate {
    void didGetRandomTest(bool ok, const Value& json) override { add("didGetRandomTest", ok, json); }
};

class ClientsTest : public NetFixture {
protected:
    // The server must start before any client is made, because startServer points ServerApi's API
    // base at it. A fresh recorder per test keeps one test's calls out of the next.
    void SetUp() override {
        NetFixture::SetUp();
        startServer();
        recorder = std::make_shared<Recorder>();
    }
    // Waits up to ten seconds on the main loop and gives the last call. When nothing came, it
    // gives a call named "none", so the expectations fail instead of reading an empty log.
    const CallLog::Call& next() { return nextCall(*recorder); }
    std::shared_ptr<Recorder> recorder;
};

TEST_F(ClientsTest, RandomTestAsksForTheCountOfTheSubject) {
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(recorder);
    client->getRandomTest("quenlowcore", "20");
    const auto& call = next();
    EXPECT_EQ(call.callback, "didGetRandomTest");
    EXPECT_TRUE(call.ok);
    EXPECT_TRUE(call.json["Body"]["Sessions"].isArray()) << call.json.toJson();
    ASSERT_EQ(requestsTo("/GetRandomTest/quenlowcore/20").size(), 1u);

    // Without clearing, nextCall would see the first run's call and return it at once, without
    // waiting for the second reply.
    recorder->calls.clear();
    client->getRandomTest("nosuchsubject", "20");
    // The server has no such subject, so its reply carries a null "Body", which the client reports
    // as a failure.
    EXPECT_FALSE(next().ok) << "Body null";
}

TEST_F(ClientsTest, AReportReachesOnlyALivingDelegate) {
    // The caller keeps neither the client nor, in the second run, the delegate.
    std::weak_ptr<RandomTest> gone;
    {
        auto client = std::make_shared<RandomTest>();
        gone = client;
        client->setDelegate(recorder);
        client->getRandomTest("quenlowcore", "20");
    }
    // Once the block has ended, only the request in flight can still own the client.
    EXPECT_FALSE(gone.expired()) << "the request keeps its client";
    next();
    // next() has seen the report, and the main loop then runs until the request's hold on the
    // client is gone.
    EXPECT_TRUE(waitFor([&] { return gone.expired(); })) << "and lets it go once reported";

    // A delegate that went before the reply hears nothing (and nothing reaches for it).
    {
        // The delegate is destroyed at the end of this block, before any reply can arrive.
        auto delegate = std::make_shared<Recorder>();
        auto client = std::make_shared<RandomTest>();
        gone = client;
        client->setDelegate(delegate);
        client->getRandomTest("quenlowcore", "20");
    }
    // The client is still released after its reply, even though nobody is left to hear it.
    EXPECT_TRUE(waitFor([&] { return gone.expired(); }));
    // One request per run: the second was sent even though its delegate was gone.
    EXPECT_EQ(requestsTo("/GetRandomTest/quenlowcore/20").size(), 2u);
    // Only the first run's report reached a recorder.
    EXPECT_EQ(recorder->calls.size(), 1u);
}

// No waitFor is used: the server's error log is read straight after the call, so the POST has
// finished by the time sentErrorLog returns.
TEST_F(ClientsTest, ErrorLogIsPostedSynchronously) {
    auto system = std::make_shared<System>();
    system->sentErrorLog(R"({"UserName":"游客","AppVersion":"越狱版2.3.1","Content":"报告"})");
    auto logs = server->errorLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["Content"].str(), "报告");
    auto requests = requestsTo("/sys/Log");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
}

TEST(ServerApiTest, PathsTakeEachArgumentAsOneSegment) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* path;
    };
    const Case cases[] = {
        {"1.0/json/exam/GetRandomTest/%@/%@", {"quenlowcore", "20"}, "1.0/json/exam/GetRandomTest/quenlowcore/20"},
        {"1.0/json/User/FindPassword/%@/a", {"a/b@x.cn"}, "1.0/json/User/FindPassword/a%2Fb%40x.cn/a"},
        {"Verify/VerifyCode?guidCode=%@&Tel=%@", {"g&1", "138 0"}, "Verify/VerifyCode?guidCode=g%261&Tel=138%200"},
        {"1.0/json/user/AppInfo/%@", {"英语"}, "1.0/json/user/AppInfo/%E8%8B%B1%E8%AF%AD"},
        {"1.0/json/sys/Quote", {}, "1.0/json/sys/Quote"},
        {"1.0/json/exam/%@/Chapter/Test/%@", {".", ".."}, "1.0/json/exam/%2E/Chapter/Test/%2E%2E"},
        {"1.0/json/exam/%@/Navigation", {"..."}, "1.0/json/exam/.../Navigation"},
    };
    for (const auto& c : cases) {
        std::string path;
        // formatPath takes its arguments as a brace list, so the call is picked by count: none,
        // one, or two.
        switch (c.args.size()) {
            case 0: path = ServerApi::formatPath(c.format); break;
            case 1: path = ServerApi::formatPath(c.format, {c.args[0]}); break;
            default: path = ServerApi::formatPath(c.format, {c.args[0], c.args[1]}); break;
        }
        EXPECT_EQ(path, c.path) << c.format;
    }
}

TEST(ServerApiTest, BaseUrlsComeFromTheBundleUnlessOverridden) {
    ServerApi::reset();
    EXPECT_EQ(ServerApi::apiBaseUrl(), "http://127.0.0.1:8090/api/");
    EXPECT_EQ(ServerApi::verifyBaseUrl(), "http://127.0.0.1:8117/");
    ServerApi::setApiBaseUrl("http://10.0.0.2:8090/api");
    ServerApi::setUpdateBaseUrl("http://10.0.0.3/api/");
    EXPECT_EQ(ServerApi::apiBaseUrl(), "http://10.0.0.2:8090/api/");
    EXPECT_EQ(ServerApi::updateBaseUrl(), "http://10.0.0.3/api/");
    EXPECT_EQ(ServerApi::apiUrl("1.0/json/sys/Quote"), "http://10.0.0.2:8090/api/1.0/json/sys/Quote");
    EXPECT_EQ(ServerApi::apiRootUrl(), "http://10.0.0.2:8090/");
    ServerApi::setApiBaseUrl("http://10.0.0.4/svc");
    EXPECT_EQ(ServerApi::apiRootUrl(), "http://10.0.0.4/svc/") << "a base not ending in api/ is the root";
    // ServerApi is shared static state, and a plain TEST has no TearDown, so the test resets it
    // itself.
    ServerApi::reset();
    EXPECT_EQ(ServerApi::apiBaseUrl(), "http://127.0.0.1:8090/api/");
}

// siteUrl keeps an address that starts with a scheme (a letter, then no space before the colon) as
// it is. Anything else is joined below the site base without a leading "/", so an empty address
// gives the base itself.
TEST(ServerApiTest, SiteAddressesWithoutASchemeLieBelowTheSite) {
    ServerApi::reset();
    EXPECT_EQ(ServerApi::siteBaseUrl(), "http://127.0.0.1:8090/site/");
    ServerApi::setSiteBaseUrl("http://127.0.0.1:4711/site");
    struct Case {
        const char* address;
        const char* url;
    };
    for (const Case& c : {
             Case{"video/lesson.mp4", "http://127.0.0.1:4711/site/video/lesson.mp4"},
             Case{"/news.html", "http://127.0.0.1:4711/site/news.html"},
             Case{"http://example.org/a.mp4", "http://example.org/a.mp4"},
             Case{"HTTPS://example.org/a", "HTTPS://example.org/a"},
             Case{"mailto:a@b.example", "mailto:a@b.example"},
             Case{"rtsp://example.org/a", "rtsp://example.org/a"},
             Case{"1http://x", "http://127.0.0.1:4711/site/1http://x"},  // a scheme begins with a letter
             Case{"a b:c", "http://127.0.0.1:4711/site/a b:c"},          // nor holds a space
             Case{"", "http://127.0.0.1:4711/site/"},
         }) {
        // The address is streamed with any failure so the case can be told apart.
        EXPECT_EQ(ServerApi::siteUrl(c.address), c.url) << c.address;
    }
    ServerApi::reset();
}

}  // namespace
