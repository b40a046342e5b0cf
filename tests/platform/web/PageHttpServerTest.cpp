// The page server's connections over real sockets, with short limits: a request must come whole
// by its deadline however it trickles in (an upload's body alone may take longer), only so many
// longer bodies hold threads at once, a connection waits for its next request without a thread,
// and when every place is taken the idle ones go first, then the slowest.
#include "platform/web/PageHttpServer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/ListenThread.h"
#include "tests/platform/web/PageClient.h"

using namespace std::chrono_literals;
using webtest::RawConnection;

namespace {

class PageHttpServerTest : public ::testing::Test {
protected:
    static web::PageHttpLimits limits() {
        web::PageHttpLimits l;
        l.requestDeadline = 3s;
        l.uploadDeadline = 60s;
        l.idleWait = 20s;
        l.maxWaiting = 8;
        l.threads = 3;
        l.bodyReaders = 2;
        l.maxHeadBytes = 4096;
        l.heldBodyBytes = 1024;
        l.isUpload = [](std::string_view method, std::string_view path) { return method == "POST" && path == "/upload"; };
        return l;
    }
    web::PageHttpServer svr{limits()};
    std::thread listener;
    int port = 0;

    void SetUp() override {
        svr.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        for (const char* echo : {"/echo", "/upload"})
            svr.Post(echo,
                     [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
        port = svr.bindTo("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        listener = os::startListening(svr);
    }
    void TearDown() override {
        svr.stop();
        listener.join();
        svr.shutdownConnections();
    }

    static std::string get() { return "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"; }
    // A post's head promising a body longer than the server holds for it.
    static std::string longPost(const char* path) {
        return std::string("POST ") + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 2000\r\n\r\n";
    }
    static bool echoes(const std::optional<std::string>& answer, const std::string& body) {
        return answer && answer->rfind("HTTP/1.1 200", 0) == 0 && answer->size() >= body.size() &&
               answer->substr(answer->size() - body.size()) == body;
    }
    static bool saysHello(const std::optional<std::string>& answer) {
        return answer && answer->rfind("HTTP/1.1 200", 0) == 0 && answer->size() >= 5 &&
               answer->substr(answer->size() - 5) == "hello";
    }
    // Until the server holds n connections waiting (it takes them a moment after the connect).
    bool waitingReaches(size_t n) {
        for (int i = 0; i < 200 && svr.waitingConnections() != n; ++i) std::this_thread::sleep_for(10ms);
        return svr.waitingConnections() == n;
    }
};

}  // namespace

TEST_F(PageHttpServerTest, ARequestComesWholeByItsDeadlineHoweverItTrickles) {
    // In pieces, a body too, within the deadline: answered, and the connection serves the next
    // request, and two sent at once.
    RawConnection pieces(port);
    for (std::string part : {"POST /echo HTTP/1.1\r\nHo", "st: x\r\nContent-Length: 11\r\n", "\r\nhello", " world"}) {
        ASSERT_TRUE(pieces.send(part));
        std::this_thread::sleep_for(50ms);
    }
    auto echoed = pieces.readAnswer();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->substr(echoed->size() - 11), "hello world");
    ASSERT_TRUE(pieces.send(get()));
    EXPECT_TRUE(saysHello(pieces.readAnswer()));
    ASSERT_TRUE(pieces.send(get() + get()));
    EXPECT_TRUE(saysHello(pieces.readAnswer()));
    EXPECT_TRUE(saysHello(pieces.readAnswer()));

    // A byte every 100 ms never makes the request whole: it is dropped at its deadline though
    // bytes keep coming. Two such connections take both threads' worth, yet a third is answered.
    std::atomic<bool> done = false;
    RawConnection slow1(port), slow2(port);
    ASSERT_TRUE(slow1.send("GET /hello HTTP/1.1\r\n"));
    ASSERT_TRUE(slow2.send("GET /hello HTTP/1.1\r\n"));
    std::thread trickle([&] {
        while (!done) {
            slow1.send("X");
            slow2.send("X");
            std::this_thread::sleep_for(100ms);
        }
    });
    RawConnection quick(port);
    ASSERT_TRUE(quick.send(get()));
    EXPECT_TRUE(saysHello(quick.readAnswer()));
    auto [nothing, closed] = slow1.readToEnd();
    done = true;
    trickle.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(nothing, "");

    // Headers longer than the bound are refused at once.
    RawConnection longHead(port);
    ASSERT_TRUE(longHead.send("GET /hello HTTP/1.1\r\nX-Long: " + std::string(5000, 'a')));
    auto [refusal, refusedClosed] = longHead.readToEnd();
    EXPECT_EQ(refusal.rfind("HTTP/1.1 431", 0), 0u) << refusal;
    EXPECT_TRUE(refusedClosed);
}

TEST_F(PageHttpServerTest, WhenEveryPlaceIsTakenTheIdleGoFirstThenTheSlowest) {
    // Eight kept-alive connections, each answered once, wait without a thread.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(idle.back()->send(get()));
        ASSERT_TRUE(saysHello(idle.back()->readAnswer()));
        ASSERT_TRUE(waitingReaches(static_cast<size_t>(i + 1)));
    }
    // A ninth connection takes the place of the one idle longest.
    RawConnection page(port);
    ASSERT_TRUE(page.send(get()));
    EXPECT_TRUE(saysHello(page.readAnswer()));
    EXPECT_TRUE(idle.front()->readToEnd().second);
    ASSERT_TRUE(idle[1]->send(get()));
    EXPECT_TRUE(saysHello(idle[1]->readAnswer()));

    // Slow requests fill every place (the idle make room for them); then the page's next
    // connection takes the place of the slow request begun first.
    idle.clear();
    ASSERT_TRUE(waitingReaches(1));  // the page's own
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->send("GET /hello HTTP/1.1\r\n"));
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(waitingReaches(8));
    RawConnection next(port);
    ASSERT_TRUE(next.send(get()));
    EXPECT_TRUE(saysHello(next.readAnswer()));
    auto [nothing, closed] = slow.front()->readToEnd();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(slow[1]->send("\r\n"));
    EXPECT_TRUE(saysHello(slow[1]->readAnswer())) << "the others are still served";
}

TEST_F(PageHttpServerTest, OnlyAnUploadsBodyMayComeAfterTheRequestDeadline) {
    // An upload and another post, each sending half its body and then nothing for a while.
    const std::string half(1000, 'a');
    RawConnection upload(port), other(port);
    ASSERT_TRUE(upload.send(longPost("/upload") + half));
    ASSERT_TRUE(other.send(longPost("/echo") + half));
    // The other is dropped at the request's deadline; the upload still waits for the rest then.
    auto [nothing, closed] = other.readToEnd();
    EXPECT_TRUE(closed);
    EXPECT_EQ(nothing.find("200"), std::string::npos) << nothing;
    EXPECT_FALSE(upload.heard());
    ASSERT_TRUE(upload.send(half));
    EXPECT_TRUE(echoes(upload.readAnswer(), half + half));
}

TEST_F(PageHttpServerTest, LongerBodiesWaitTheirTurnHoldingNoThread) {
    // Three posts whose bodies come slowly: two threads read theirs, the third waits its turn.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->send(longPost("/echo") + "b"));
    }
    // A request meanwhile is answered, by the thread the bodies leave, with all three still awaited.
    RawConnection quick(port);
    ASSERT_TRUE(quick.send(get()));
    EXPECT_TRUE(saysHello(quick.readAnswer()));
    for (auto& c : slow) EXPECT_FALSE(c->heard());
    // The first body comes whole: its reader is free, and the one waiting reads its own.
    const std::string rest(1999, 'b');
    ASSERT_TRUE(slow[0]->send(rest));
    EXPECT_TRUE(echoes(slow[0]->readAnswer(), "b" + rest));
    ASSERT_TRUE(slow[2]->send(rest));
    EXPECT_TRUE(echoes(slow[2]->readAnswer(), "b" + rest));
}
