/*
 * Tests the AbstractService transport beneath the clients: fixed headers and bounds, cookies, how
 * each status and body reaches the caller, overlays, failed transfers, the forced-logout hook, URL
 * encoding and byte counting. Some tests use the reference server. Others point the API base at
 * CannedServer, an httplib server on its own thread that answers every request with whatever
 * status and body the test last set, and can hold replies back. NetFixture supplies the counting
 * overlay presenter and clears the hooks after each test.
 */
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/net/AbstractService.h"
#include "core/net/RandomTest.h"
#include "platform/os/ListenThread.h"
#include "tests/core/net/NetFixture.h"

using os::Value;

namespace {

// Logs each didGetRandomTest so a test can read the flag and reply a RandomTest reported.
struct Recorder : CallLog, RandomTestDelegate {
    void didGetRandomTest(bool ok, const Value& json) override { add("didGetRandomTest", ok, json); }
};

// Answers every request with a canned status and body: the replies the reference server never
// gives (empty, not JSON, no "Body"). It can hold a reply back until released.
class CannedServer {
public:
    // One handler serves GET and POST on any path. Under the lock it counts the request, keeps its
    // body, waits while hold_ is set, and then answers with the current status and body. Because
    // status and body are read after the wait, a held request gets whatever answer was set by the
    // time it is released.
    CannedServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(m_);
            ++received_;
            lastBody_ = req.body;
            // The wait gives up m_ while blocked, so answer, hold, release and received from the
            // test thread do not stall behind a held request. The predicate guards against
            // spurious wakeups.
            cv_.wait(lock, [this] { return !hold_; });
            res.status = status_;
            res.set_content(body_, "application/json");
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        // Allows one request per connection, so each request opens a fresh connection.
        server_.set_keep_alive_max_count(1);
        // Binds to a free loopback port, which base() then builds its URL from.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = os::startListening(server_);
    }
    // Releases any held reply first, so no handler stays blocked on the condition variable while
    // the server stops. The listening thread is joined last.
    ~CannedServer() {
        release();
        server_.stop();
        thread_.join();
    }
    void answer(int status, std::string body) {
        std::lock_guard lock(m_);
        status_ = status;
        body_ = std::move(body);
    }
    void hold() {
        std::lock_guard lock(m_);
        hold_ = true;
    }
    // The lock is dropped before notifying, so a woken handler can take m_ at once.
    void release() {
        {
            std::lock_guard lock(m_);
            hold_ = false;
        }
        cv_.notify_all();
    }
    int received() {
        std::lock_guard lock(m_);
        return received_;
    }
    // Ends in "/api/", the shape ServerApi expects of an API base.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    std::condition_variable cv_;
    int status_ = 200;
    std::string body_;
    std::string lastBody_;
    bool hold_ = false;
    int received_ = 0;
};

class TransportTest : public NetFixture {};

// Each kind of request is checked for its fixed user agent, client type, content type, and, for
// asynchronous requests, its timeout and size bound.
TEST_F(TransportTest, FixedHeadersAndTimeOutByKindOfRequest) {
    startServer();
    struct Case {
        const char* name;
        bool post, sync;
        std::string clientType, expectedClientType;
    };
    const Case cases[] = {
        {"asynchronous GET", false, false, "", "iphone"},
        {"asynchronous POST", true, false, "", "iphone"},
        {"asynchronous POST of an error report", true, false, "Entitled_Revised_Wrong", "Entitled_Revised_Wrong"},
        {"synchronous GET", false, true, "", "iphone"},
        {"synchronous POST ignores the service's client type", true, true, "Entitled_Revised_Wrong", "iphone"},
    };
    const std::string getUrl = ServerApi::apiUrl("1.0/json/sys/Quote");
    const std::string postUrl = ServerApi::apiUrl("1.0/json/sys/Log");
    const std::string body = R"({"Content":"正文"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRecords();
        auto service = std::make_shared<AbstractService>();
        // An empty client type means the default "iphone" is sent.
        service->setClientType(c.clientType);
        bool done = false;
        Value reply;
        service->setFinishedBlock([&](AbstractService&, const Value& r) {
            done = true;
            reply = r;
        });
        if (c.sync) {
            reply = c.post ? service->doPostSynchronousRequest(postUrl, body) : service->doGetSynchronousRequest(getUrl);
        } else {
            c.post ? service->doPostRequest(postUrl, body, false) : service->doGetRequest(getUrl, false);
            // The request object exists only while the request runs, so its bounds are read before
            // waiting.
            ASSERT_TRUE(service->httpRequest());
            // The 180 seconds bound the whole exchange, not a gap of silence.
            EXPECT_EQ(service->httpRequest()->totalTimeout, 180);  // the whole reply, not silence
            EXPECT_EQ(service->httpRequest()->maxBodyBytes, AbstractService::kMaxReplyBytes);
            ASSERT_TRUE(waitFor([&] { return done; }));
            EXPECT_FALSE(service->httpRequest()) << "cleared when the request ends";
        }
        EXPECT_TRUE(reply.isObject());
        auto requests = server->requests();
        ASSERT_EQ(requests.size(), 1u);
        auto h = requests[0].headers;
        EXPECT_EQ(requests[0].method, c.post ? "POST" : "GET");
        EXPECT_EQ(h["user-agent"], "iphone");
        // An asynchronous request sends the service's own client type. A synchronous POST sends
        // "iphone" whatever the service's type is.
        EXPECT_EQ(h["client-type"], c.expectedClientType);
        if (c.post) {
            EXPECT_EQ(h["content-type"], "application/json");
            EXPECT_EQ(requests[0].body, body);
        } else {
            // A GET carries no content type.
            EXPECT_EQ(h.count("content-type"), 0u);
        }
    }
}

// After login, every kind of request carries the session cookie and no cookie stored for another
// domain.
TEST_F(TransportTest, CookiesGoOutThroughTheJarByDomain) {
    startServer();
    auto login = std::make_shared<AbstractService>();
    Value loggedIn;
    login->setFinishedBlock([&](AbstractService&, const Value& reply) { loggedIn = reply; });
    login->doPostRequest(ServerApi::apiUrl("1.0/json/User/login"), R"({"UserName":"student1","Pwd":"Pass1234"})", false);
    ASSERT_TRUE(waitFor([&] { return !loggedIn.isNone(); }));
    ASSERT_FALSE(loggedIn["Body"].isNull()) << loggedIn.toJson();
    // A cookie of another host must stay with that host.
    os::HttpClient::shared().cookies().setFromHeader("ELSEWHERE=1; Path=/", "http://other.example/");

    // Gives the cookie header of the single request a fresh service makes, or "no request" when
    // none reached the server.
    auto cookieOfNextRequest = [&](bool sync, bool post) {
        server->clearRecords();
        auto service = std::make_shared<AbstractService>();
        bool done = false;
        service->setFinishedBlock([&](AbstractService&, const Value&) { done = true; });
        std::string url = ServerApi::apiUrl(post ? "1.0/json/sys/Log" : "1.0/json/sys/Quote");
        if (sync)
            post ? (void)service->doPostSynchronousRequest(url, "{}") : (void)service->doGetSynchronousRequest(url);
        else {
            post ? service->doPostRequest(url, "{}", false) : service->doGetRequest(url, false);
            EXPECT_TRUE(waitFor([&] { return done; }));
        }
        auto requests = server->requests();
        return requests.empty() ? std::string("no request") : requests[0].headers["cookie"];
    };
    for (bool sync : {false, true})
        for (bool post : {false, true}) {
            SCOPED_TRACE(std::string(sync ? "synchronous " : "asynchronous ") + (post ? "POST" : "GET"));
            auto cookie = cookieOfNextRequest(sync, post);
            // rfind at position 0 tests whether the header starts with the session cookie.
            EXPECT_EQ(cookie.rfind("QBSESSIONID=", 0), 0u) << cookie;
            EXPECT_EQ(cookie.find("ELSEWHERE"), std::string::npos) << cookie;
        }
    os::HttpClient::shared().clearCookies();
    // With the jar cleared, the header reads as empty.
    EXPECT_EQ(cookieOfNextRequest(false, false), "");
}

// A reply of exactly size bytes with a "Body" of text.
std::string replyOfSize(std::uint64_t size) {
    // The reply is the head, then x's, then the tail, to exactly size bytes. The head is 9 bytes
    // and the tail 15, so size 30 gives 6 x's, and size must be at least 24.
    const std::string head = R"({"Body":")", tail = R"(","Message":""})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// For each status and body the canned server gives, this checks what an asynchronous caller hears
// and what a synchronous one gets. Status 400 or above is a refusal: the reason, taken from
// "Message", "msg" or "message" when it is text, comes as {"Message": reason}, and otherwise
// nothing comes. A 2xx status with a JSON object within kMaxReplyBytes is passed on and judged by
// its "Body".
TEST_F(TransportTest, RepliesAsTheCallerGetsThem) {
    CannedServer canned;
    ServerApi::setApiBaseUrl(canned.base());
    const Value asSent = Value::object({{"as", "sent"}});  // stands for the reply as the server sent it
    // Builds the refusal shape a caller receives: an object holding only the reason under
    // "Message".
    auto refusal = [](const char* reason) { return Value::object({{"Message", reason}}); };
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool ok;
        Value reported;  // what the caller gets: asSent, a refusal, or None
    };
    const Case cases[] = {
        {"payload", 200, R"({"Body":[1,2],"Message":""})", true, asSent},
        {"no Body counts as success", 200, R"({"Message":"完成"})", true, asSent},
        {"Body null is a failure with the reply", 200, R"({"Body":null,"Message":"没有数据"})", false, asSent},
        // An HTTP error status is a failed request, whatever JSON it carries: the caller gets its
        // reason alone, never judged as a reply (a refusal has no "Body", which the rule would pass).
        {"a server error", 500, R"({"Message":"An error has occurred."})", false, refusal("An error has occurred.")},
        {"a server error with a payload and no reason", 503, R"({"Body":[1,2],"Message":""})", false, Value()},
        {"a client error", 400, R"({"Body":null,"Message":"请求格式错误"})", false, refusal("请求格式错误")},
        {"a refusal with a payload, flags and its reason", 409,
         R"({"Body":{"UserName":"demo","ID":1003},"LoginState":1,"Message":"该账号已被注册"})", false,
         refusal("该账号已被注册")},
        {"the verification server's reason", 400, R"({"isSuccess":true,"msg":"图片验证码不正确，请重新输入"})", false,
         refusal("图片验证码不正确，请重新输入")},
        {"the update centre's reason", 500, R"({"status":0,"message":"服务器内部错误"})", false, refusal("服务器内部错误")},
        {"a reason that is no text", 401, R"({"Message":{"text":"用户名或密码错误"},"msg":5})", false, Value()},
        {"a refusal that is not JSON", 502, "<html><b>Bad Gateway</b></html>", false, Value()},
        {"not found, with a payload", 404, R"({"Body":true})", false, Value()},
        {"any success status", 203, R"({"Body":[1,2],"Message":""})", true, asSent},
        {"LoginState 1 is an ordinary reply", 200, R"({"Body":1,"LoginState":1})", true, asSent},
        {"empty reply", 200, "", false, Value()},
        {"not JSON", 200, "<html>busy</html>", false, Value()},
        {"JSON that is not an object", 200, "[1,2]", false, Value()},
        {"a reply as long as the bound", 200, replyOfSize(AbstractService::kMaxReplyBytes), true, asSent},
        {"a longer one is no reply", 200, replyOfSize(AbstractService::kMaxReplyBytes + 1), false, Value()},
        {"a hostile 20 MiB reply", 200, replyOfSize(std::uint64_t{20} << 20), false, Value()},
        {"a 20 MiB refusal is none", 500, replyOfSize(std::uint64_t{20} << 20), false, Value()},
    };
    // One service for every case: a refusal's reason is its own request's, never a later one's.
    auto service = std::make_shared<AbstractService>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canned.answer(c.status, c.body);
        // For asSent cases the expected value is the body parsed exactly as the server sent it.
        const Value expected = c.reported == asSent ? *Value::parseJson(c.body) : c.reported;
        auto recorder = std::make_shared<Recorder>();
        {
            // The caller keeps no client: the request keeps it until it has reported.
            auto client = std::make_shared<RandomTest>();
            // Once the block ends, only the request holds the client, as in ClientsTest.
            client->setDelegate(recorder);
            client->getRandomTest("quenlowcore", "20");
        }
        ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
        EXPECT_EQ(recorder->calls[0].ok, c.ok);
        EXPECT_EQ(recorder->calls[0].json, expected);
        // Lets the posted tasks run, so the overlay has closed before it is counted.
        ui::testing::settle();
        EXPECT_EQ(overlays->open, 0);
        // A synchronous request gets the reply, or None and the refusal beside it.
        Value reply = service->doGetSynchronousRequest(canned.base() + "1.0/json/sys/Quote");
        // A synchronous refusal gives None, and the refusal is what the asynchronous caller got.
        // Otherwise the reply is the expected one and the refusal is empty.
        const bool refused = c.status >= 400;
        EXPECT_EQ(reply, refused ? Value() : expected);
        EXPECT_EQ(service->refusal(), refused ? expected : Value());
    }
    // A reply after a refusal is no refusal.
    canned.answer(401, R"({"Message":"用户名或密码错误"})");
    (void)service->doGetSynchronousRequest(canned.base() + "1.0/json/sys/Quote");
    // After the 401 just above, a successful request clears the refusal.
    canned.answer(200, R"({"Body":[1,2],"Message":""})");
    EXPECT_FALSE(service->doGetSynchronousRequest(canned.base() + "1.0/json/sys/Quote").isNone());
    EXPECT_EQ(service->refusal(), Value());
    // None of these replies raised an alert.
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(TransportTest, OverlayShowsWhileTheRequestRuns) {
    CannedServer canned;
    ServerApi::setApiBaseUrl(canned.base());
    canned.answer(200, R"({"Body":[]})");
    // Holding the reply keeps the request running, so the overlay can be seen while it is still
    // open.
    canned.hold();
    auto recorder = std::make_shared<Recorder>();
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(recorder);
    client->getRandomTest("quenlowcore", "20");
    // The service's overlay is set only while its request runs.
    ASSERT_TRUE(waitFor([&] { return client->randomTestService->hudView() != nullptr; }));
    EXPECT_EQ(overlays->shown, 1);
    EXPECT_EQ(overlays->open, 1);
    canned.release();
    ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
    EXPECT_EQ(overlays->open, 0);
    EXPECT_EQ(client->randomTestService->hudView(), nullptr);

    // Without a presenter the request runs and reports as before, with no overlay.
    AbstractService::setProgressPresenter({});
    // The second run's report is the only one in the log.
    recorder->calls.clear();
    client->getRandomTest("quenlowcore", "20");
    ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
    EXPECT_TRUE(recorder->calls[0].ok);
    // Still only one overlay shown: without a presenter, the request opened none.
    EXPECT_EQ(overlays->shown, 1);
}

TEST_F(TransportTest, TransferFailureReportsNoWithoutReply) {
    // A refused connection is a transfer failure rather than an HTTP status.
    ServerApi::setApiBaseUrl("http://127.0.0.1:1/api/");  // nobody listens there
    auto recorder = std::make_shared<Recorder>();
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(recorder);
    client->getRandomTest("quenlowcore", "20");
    ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
    EXPECT_FALSE(recorder->calls[0].ok);
    EXPECT_TRUE(recorder->calls[0].json.isNone());
    EXPECT_EQ(overlays->open, 0);
    EXPECT_TRUE(AbstractService().doGetSynchronousRequest(ServerApi::apiUrl("1.0/json/sys/Quote")).isNone());
}

TEST_F(TransportTest, AsynchronousLoginStateTwoGoesToTheHookNotToTheCaller) {
    startServer();
    int forcedLogouts = 0;
    // The hook runs while the request's overlay is still open; it closes afterwards.
    AbstractService::setForcedLogoutHook([&] {
        ++forcedLogouts;
        EXPECT_EQ(overlays->open, 1) << "the overlay closes after the hook has run";
    });
    server->setForceLogout(true);

    // A synchronous reply with LoginState 2 goes to its caller like any other.
    auto reply = AbstractService().doGetSynchronousRequest(ServerApi::apiUrl("1.0/json/sys/Quote"));
    EXPECT_EQ(reply["LoginState"].intValue(), 2);
    EXPECT_EQ(forcedLogouts, 0);

    auto recorder = std::make_shared<Recorder>();
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(recorder);
    client->getRandomTest("quenlowcore", "20");
    // No callback will come, so the test waits for the request to end instead.
    ASSERT_TRUE(waitFor([&] { return !client->randomTestService->httpRequest(); }));
    EXPECT_TRUE(recorder->calls.empty()) << "the caller never hears of it";
    EXPECT_EQ(forcedLogouts, 1);
    EXPECT_EQ(overlays->open, 0);

    // An error reply that says so ends the login as well (the server answers a path it does not
    // know with 404).
    auto unknown = std::make_shared<AbstractService>();
    bool told = false;
    unknown->setFinishedBlock([&](AbstractService&, const Value&) { told = true; });
    // An unknown path gets a 404 whose reply carries LoginState 2. That still goes to the hook,
    // and the finished block is never called.
    unknown->doGetRequest(ServerApi::apiUrl("1.0/json/sys/Nowhere"), true);
    ASSERT_TRUE(waitFor([&] { return !unknown->httpRequest(); }));
    EXPECT_EQ(requestsTo("sys/Nowhere").size(), 1u);
    EXPECT_FALSE(told);
    EXPECT_EQ(forcedLogouts, 2);
    EXPECT_EQ(overlays->open, 0);

    // Without a hook the caller still hears nothing.
    AbstractService::setForcedLogoutHook({});
    // With the hook cleared, the reply is still kept from the caller.
    client->getRandomTest("quenlowcore", "20");
    ASSERT_TRUE(waitFor([&] { return !client->randomTestService->httpRequest(); }));
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(TransportTest, ArgumentsAreEncodedOneSegmentAtATime) {
    startServer();
    auto recorder = std::make_shared<Recorder>();
    auto client = std::make_shared<RandomTest>();
    client->setDelegate(recorder);
    // The subject holds a slash, a space, "?", "&" and "#", each of which would split or end a
    // path if it were not encoded.
    const std::string subject = "英语/综合 ?x=1&y#2";
    client->getRandomTest(subject, "20");
    ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
    auto requests = requestsTo("/20");
    ASSERT_EQ(requests.size(), 1u);
    // None of "?", "#" or a space appears raw in the target.
    EXPECT_EQ(requests[0].target.find_first_of("?# "), std::string::npos) << requests[0].target;
    // Seven decoded segments: api, 1.0, json, exam, GetRandomTest, the subject and 20, so the
    // whole subject arrives as one.
    ASSERT_EQ(requests[0].segments.size(), 7u);
    EXPECT_EQ(requests[0].segments[5], subject);
    EXPECT_EQ(requests[0].segments[6], "20");
}

// escapeIllegal leaves reserved characters and existing %-escapes alone. It encodes non-ASCII text
// as UTF-8 %-bytes ("中" becomes %E4%B8%AD), along with space, quote, angle brackets, braces, bar,
// backslash, caret and backtick.
TEST(EscapeIllegal, OnlyWhatCannotStandInAUrl) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"http://h:1/a/b?c=d&e=f", "http://h:1/a/b?c=d&e=f"},
        {"http://h/%E4%B8%AD", "http://h/%E4%B8%AD"},
        {"http://h/中", "http://h/%E4%B8%AD"},
        {"http://h/a b\"<>{}|\\^`", "http://h/a%20b%22%3C%3E%7B%7D%7C%5C%5E%60"},
    };
    for (const auto& c : cases) EXPECT_EQ(AbstractService::escapeIllegal(c.in), c.out) << c.in;
}

TEST_F(TransportTest, EveryChunkOfAnAsynchronousRequestGoesToTheCounterThenItsEnd) {
    CannedServer canned;
    ServerApi::setApiBaseUrl(canned.base());
    const std::string replyBody = R"({"Body":true,"Message":"提交成功"})";
    const std::string requestBody = R"({"Content":"x"})";
    canned.answer(200, replyBody);
    std::uint64_t counted = 0;
    int ends = 0;
    // Adds up every chunk of request and reply body the transport reports.
    AbstractService::setChunkCounter([&](std::uint64_t bytes) { counted += bytes; });
    // Runs once per transfer, and checks that the counter already holds both bodies at that point.
    AbstractService::setTransferEndHook([&] {
        ++ends;
        EXPECT_EQ(counted, requestBody.size() + replyBody.size()) << "every chunk is in before the end";
    });

    auto service = std::make_shared<AbstractService>();
    bool done = false;
    service->setFinishedBlock([&](AbstractService&, const Value&) { done = true; });
    service->doPostRequest(ServerApi::apiUrl("1.0/json/sys/Log"), requestBody, false);
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The counted bytes are the request body plus the reply body, with nothing else added.
    EXPECT_EQ(counted, requestBody.size() + replyBody.size());
    EXPECT_EQ(ends, 1);

    // A synchronous POST does not move the counter.
    AbstractService().doPostSynchronousRequest(ServerApi::apiUrl("1.0/json/sys/Log"), requestBody);
    EXPECT_EQ(counted, requestBody.size() + replyBody.size()) << "synchronous requests are not counted";
}

}  // namespace
