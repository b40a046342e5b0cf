/*
 * Exercises os::HttpClient end to end against an in-process httplib server on a loopback port;
 * each fixture test adds handlers that trickle, stall, drop the connection, send endless bodies or
 * answer ranges. Requests go either through start, whose completion is delivered only while
 * RunLoop::main() turns, or through perform on the calling thread, and most tests run the same
 * table of cases both ways. Handlers that must hold a request open wait on a shared gate that
 * release opens. TearDown opens that gate before it destroys the client and stops the server, so
 * no handler thread is left waiting. HttpDownloadTest adds a 1 MiB range-aware resource for the
 * resume, cap, disk-space and cancel checks, and standalone tests cover the cookie jar, percent
 * encoding and a child process in which libcurl cannot load.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/HttpClient.h"
#include "platform/os/ListenThread.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/Value.h"

using os::HttpClient;
using os::HttpDirection;
using os::HttpError;
using os::HttpReply;
using os::HttpRequest;
using os::RunLoop;
namespace fs = std::filesystem;

// The process environment, copied into the child that the no-libcurl test spawns so that the child
// keeps every variable except the ones it replaces.
extern char** environ;

namespace {

// Builds n lowercase letters that are not a plain 26-byte cycle, so a body stitched together at a
// wrong offset compares unequal to the original.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    // Byte i is 'a' + (7i + i/1000) mod 26. For example, i = 1 gives 'h', and i = 1000 gives (7000
    // + 1) mod 26 = 7, also 'h'. The i/1000 term shifts the cycle every thousand bytes.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return s;
}

// Reads the whole file as raw bytes. A missing file opens no stream and so reads as an empty
// string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates the file and closes at the end of the statement, so the bytes are
// on disk before the next line runs.
void writeFile(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A loopback port on which nothing listens.
int closedPort() {
    // Binding to port 0 makes the kernel pick a free port. getsockname reads that port back, and
    // the socket is closed without ever listening, so a connection to the port is refused unless
    // something else takes it in the meantime.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // Converts from network byte order for use in a URL.
    return ntohs(a.sin_port);
}

// A loopback listener that answers one connection with plain text and closes it.
class PlainTextListener {
public:
    // Binds an ephemeral loopback port with a backlog of one. A single thread serves the first
    // connection with a raw HTTP reply and no TLS, so a client that expects a TLS handshake fails
    // on it. Only one connection is ever answered.
    PlainTextListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int c = ::accept(fd_, nullptr, nullptr);
            // accept fails once the destructor shuts the socket down, and then the thread ends
            // without sending anything.
            if (c < 0) return;
            // sizeof reply - 1 below leaves out the string's terminating NUL.
            const char reply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // Shutting down the listening socket wakes a thread still blocked in accept when no client
    // ever came, so the join returns. The socket is closed only after the thread has stopped using
    // it.
    ~PlainTextListener() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    // fd_ is the listening socket, and port_ is the port the kernel assigned to it.
    int fd_ = -1, port_ = 0;
    std::thread thread_;
};

}  // namespace

// Fixture holding a fresh httplib server, the listening thread that runs it, the gate that lets
// handlers hold requests, a temporary home folder for files, and the client under test.
class HttpClientTest : public ::testing::Test {
protected:
    // The main run loop is reset so that no callbacks left by another test run here.
    void SetUp() override {
        RunLoop::main().reset(true);
        // A pool of 16 threads lets several handlers sit blocked on the gate while others still
        // answer, as the stop, queue and time-out tests need.
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // The server binds to whatever port is free. The assertion catches a failed bind, which
        // returns no positive port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = os::startListening(server_);
    }
    // Order matters here. The gate opens first so handlers waiting on it return, then the client
    // is destroyed, then the server stops and its thread is joined, and the run loop drops
    // anything still queued.
    void TearDown() override {
        release();
        owned_.reset();  // closes its kept-alive connections, so the server stops at once
        server_.stop();
        thread_.join();
        RunLoop::main().reset(true);
    }

    // "/trickle": six bytes 0.2 s apart, a second in all but never silent for long.
    void serveTrickle() {
        // The provider is called with the number of bytes sent so far. The first byte goes at
        // once, and each of bytes 2 to 6 follows a 0.2 s sleep, so the reply takes about 1.0 s in
        // all. At offset 6 the stream is closed.
        server_.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 6) {
                    sink.done();
                    return true;
                }
                if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                sink.write("x", 1);
                return true;
            });
        });
    }

    // "/endless": 200 with zeros that never end and no length, until the client goes.
    void serveEndless() {
        // Each call writes 64 KiB of zeros and returns the result of the write. When the client
        // hangs up, the write fails and the provider's false ends the response, so the handler
        // does not spin forever.
        auto endless = [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
                static const std::string zeros(64 * 1024, '\0');
                return sink.write(zeros.data(), zeros.size());
            });
        };
        server_.Get("/endless", endless);
        server_.Post("/endless", endless);
    }

    // Absolute URL on this fixture's server for a path that may already carry a query.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Handlers that must hold a request open wait here until the test lets them go.
    void holdUntilReleased() {
        // Waits at most 20 s, so a test that never releases still finishes. The predicate also
        // covers a release that came before the wait started.
        std::unique_lock lock(gateMutex_);
        gate_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
    }
    // The flag is set under the mutex so that a waiter cannot check it and then miss the
    // notification.
    void release() {
        {
            std::lock_guard lock(gateMutex_);
            released_ = true;
        }
        gate_.notify_all();
    }

    // Starts the request asynchronously and turns the main loop for up to 20 s until the
    // completion has run. EXPECT is used instead of ASSERT because ASSERT cannot be used in a
    // function that returns a value. On a time-out, a default-constructed reply is returned.
    HttpReply startAndWait(HttpRequest request) {
        HttpReply got;
        bool done = false;
        client_.start(std::move(request), [&](const HttpReply& r) {
            got = r;
            done = true;
        });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 20));
        return got;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool released_ = false;
    os::TempHome home_;
    // The client is held through a pointer so that TearDown can destroy it, closing its kept-alive
    // connections, before the server stops. owned_ is declared before client_, so it exists when
    // the reference binds.
    std::unique_ptr<HttpClient> owned_ = std::make_unique<HttpClient>();
    HttpClient& client_ = *owned_;
};

TEST_F(HttpClientTest, HeadersAndJsonBodyArriveSyncAndAsync) {
    // What the handler saw of the last request, filled on a server thread and read under m.
    struct Seen {
        std::string method, contentType, userAgent, clientType, body;
    };
    std::mutex m;
    Seen seen;
    auto record = [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(m);
            seen = {req.method, req.get_header_value("Content-Type"), req.get_header_value("User-Agent"),
                    req.get_header_value("Client-Type"), req.body};
        }
        res.status = 201;
        res.set_header("X-Reply", "yes");
        // The non-ASCII reply checks that the body bytes come back unchanged.
        res.set_content(R"({"Body":null,"Message":"好"})", "application/json");
    };
    server_.Get("/api", record);
    server_.Post("/api", record);

    auto json = os::Value::object({{"UserName", "张三"}, {"Count", 3}});
    struct Case {
        const char* name;
        bool post, async;
    };
    // Each mode and method is paired, so the same headers and body checks cover start and perform,
    // GET and POST.
    for (auto c : {Case{"async GET", false, true}, Case{"async POST", true, true}, Case{"sync GET", false, false},
                   Case{"sync POST", true, false}}) {
        SCOPED_TRACE(c.name);
        auto req = c.post ? HttpRequest::postJson(url("/api"), json) : HttpRequest::get(url("/api"));
        req.setHeader("User-Agent", "iphone").setHeader("Client-Type", "Entitled_Revised_Wrong");
        // A second header whose name differs only in case replaces the first, so the server sees
        // one Client-Type header, with the later value.
        req.setHeader("client-type", "iphone");  // same name in other case: replaces

        HttpReply got;
        if (c.async) {
            bool done = false, onMain = false;
            client_.start(req, [&](const HttpReply& r) {
                got = r;
                done = true;
                onMain = RunLoop::isMainThread();
            });
            // start must not call its completion before returning, even though the server may
            // already have answered.
            EXPECT_FALSE(done);  // completions run only from the main loop
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 20));
            EXPECT_TRUE(onMain);
        } else {
            // Synchronous requests run on the calling thread, here not the main one.
            std::thread([&] { got = client_.perform(req); }).join();
        }
        ASSERT_TRUE(got.ok()) << got.errorText;
        EXPECT_EQ(got.status, 201);
        EXPECT_EQ(got.header("x-reply"), "yes");
        EXPECT_EQ(got.body, R"({"Body":null,"Message":"好"})");

        std::lock_guard lock(m);
        EXPECT_EQ(seen.method, c.post ? "POST" : "GET");
        EXPECT_EQ(seen.userAgent, "iphone");
        EXPECT_EQ(seen.clientType, "iphone");
        // The JSON body is compared after parsing, so a difference in key order or spacing does
        // not fail the test.
        if (c.post) {
            EXPECT_EQ(seen.contentType, "application/json");
            EXPECT_EQ(os::Value::parseJson(seen.body), json);
        } else {
            // A GET carries no body at all.
            EXPECT_EQ(seen.body, "");
        }
    }
}

// Any HTTP status counts as ok() when the transfer itself worked. The status and body are handed
// over as they came, including an empty body and a truncated piece of JSON.
TEST_F(HttpClientTest, RepliesAreHandedOverAsTheyCame) {
    struct Case {
        int status;
        std::string body;
    };
    std::vector<Case> cases = {{404, "no such page"}, {200, ""}, {500, "<html>oops"}, {200, "{\"Body\":"}};
    server_.Get(R"(/r/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        // The regex capture picks the case by index, so request /r/2 is answered with 500 and
        // "<html>oops".
        auto& c = cases.at(std::stoul(req.matches[1]));
        res.status = c.status;
        res.set_content(c.body, "text/plain");
    });
    for (size_t i = 0; i < cases.size(); ++i) {
        auto got = client_.perform(HttpRequest::get(url("/r/" + std::to_string(i))));
        EXPECT_TRUE(got.ok()) << i << ": " << got.errorText;
        EXPECT_EQ(got.status, cases[i].status) << i;
        EXPECT_EQ(got.body, cases[i].body) << i;
    }
}

// Each kind of failure maps to its own HttpError, with a non-empty text and status 0, whether the
// request ran synchronously or asynchronously.
TEST_F(HttpClientTest, FailuresReportTheirKind) {
    server_.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        // The stall handler holds its connection silent until the gate opens, which TearDown does
        // at the latest.
        holdUntilReleased();
        res.set_content("late", "text/plain");
    });
    // Only the https case below connects to this listener, which answers a single connection.
    PlainTextListener plain;
    struct Case {
        const char* name;
        std::string url;
        HttpError want;
        bool async;
    };
    std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", HttpError::ConnectionRefused, false},
        {"time-out", url("/stall"), HttpError::Timeout, true},
        {"time-out sync", url("/stall"), HttpError::Timeout, false},
        {"other scheme", "ftp://127.0.0.1/x", HttpError::BadUrl, false},
        {"not a URL", "http://", HttpError::BadUrl, false},
        // https is on: a server speaking plain HTTP fails the handshake.
        {"https to plain", "https://127.0.0.1:" + std::to_string(plain.port()) + "/", HttpError::Tls, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 0.3 s silence time-out is enough to trip the stall handler and keeps the other cases
        // quick.
        auto req = HttpRequest::get(c.url).setTimeout(0.3);
        auto began = std::chrono::steady_clock::now();
        HttpReply got = c.async ? startAndWait(req) : client_.perform(req);
        EXPECT_EQ(got.error, c.want) << got.errorText;
        EXPECT_FALSE(got.errorText.empty());
        EXPECT_EQ(got.status, 0);
        // A generous ten-second bound catches a hang or a retry loop without failing on a slow
        // machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    }
}

// Every gap in the trickle is 0.2 s, below the 0.7 s time-out, while the whole reply takes about
// 1.0 s, longer than that time-out. Success here shows the time-out measures silence, not total
// duration.
TEST_F(HttpClientTest, TimeOutCountsSilenceNotTheWholeTransfer) {
    // Six pieces 0.2 s apart: longer in all than the time-out, never silent that long.
    serveTrickle();
    auto got = client_.perform(HttpRequest::get(url("/trickle")).setTimeout(0.7));
    ASSERT_TRUE(got.ok()) << got.errorText;
    EXPECT_EQ(got.body, "xxxxxx");
}

TEST_F(HttpClientTest, TotalLimitEndsAReplyThatKeepsTrickling) {
    // Never silent for 0.2 s, but a whole second in all.
    serveTrickle();
    // The whole trickle, timed in the same run: a loaded machine stretches both sides alike.
    auto wholeBegan = std::chrono::steady_clock::now();
    // A 30 s total allows the full trickle, so whole is a same-run measure of its length to
    // compare against below.
    EXPECT_TRUE(client_.perform(HttpRequest::get(url("/trickle")).setTotalTimeout(30)).ok());
    const auto whole = std::chrono::steady_clock::now() - wholeBegan;
    for (bool async : {true, false}) {
        SCOPED_TRACE(async ? "async" : "sync");
        auto req = HttpRequest::get(url("/trickle")).setTotalTimeout(0.5);
        auto began = std::chrono::steady_clock::now();
        HttpReply got = async ? startAndWait(req) : client_.perform(req);
        // The text mentioning the whole reply tells a total-time stop apart from a silence
        // time-out; both report Timeout.
        EXPECT_EQ(got.error, HttpError::Timeout) << got.errorText;
        EXPECT_NE(got.errorText.find("whole reply"), std::string::npos) << got.errorText;
        // Ending before the full trickle would have ended shows that the 0.5 s total cut the reply
        // short.
        EXPECT_LT(std::chrono::steady_clock::now() - began, whole);
    }
}

TEST_F(HttpClientTest, BodyCapRefusesLongerReplies) {
    // 100000 bytes, so a cap just below that, a cap of exactly that, and no cap give three
    // distinct outcomes.
    const std::string big = pattern(100000);
    server_.Get("/sized", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    // Sent in 4096-byte pieces with no Content-Length, so the cap can only be judged as bytes
    // arrive.
    server_.Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= big.size()) {
                sink.done();
                return true;
            }
            sink.write(big.data() + offset, std::min<size_t>(4096, big.size() - offset));
            return true;
        });
    });
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::uint64_t> cap;  // nothing: os::kNoLimit
        HttpError want;
    };
    // 99999 against a declared 100000 is refused up front. 50000 against an unannounced body is
    // refused while reading. 100000 exactly passes, so the cap is inclusive. A cap of 0 refuses
    // everything rather than meaning no limit, and only os::kNoLimit lifts the cap.
    const Case cases[] = {
        {.name = "declared length past the cap", .path = "/sized", .cap = 99999, .want = HttpError::TooLarge},
        {.name = "no length, body past the cap", .path = "/chunked", .cap = 50000, .want = HttpError::TooLarge},
        {.name = "exactly the cap", .path = "/chunked", .cap = 100000, .want = HttpError::None},
        {.name = "a cap of nothing", .path = "/sized", .cap = 0, .want = HttpError::TooLarge},
        {.name = "no cap", .path = "/sized", .cap = std::nullopt, .want = HttpError::None},
    };
    for (const auto& c : cases) {
        for (bool async : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (async ? " async" : " sync"));
            auto req = HttpRequest::get(url(c.path));
            if (c.cap)
                req.setMaxBodyBytes(*c.cap);
            else
                req.setMaxBodyBytes(os::kNoLimit);
            HttpReply got = async ? startAndWait(req) : client_.perform(req);
            EXPECT_EQ(got.error, c.want) << got.errorText;
            // A refused reply carries no partial body.
            EXPECT_EQ(got.body, c.want == HttpError::None ? big : "");
        }
    }
}

// However a request is made, a body that never ends stops at the default cap (a download's
// file too, and its temp goes); one that names no cap takes a body past it.
TEST_F(HttpClientTest, ARequestThatNamesNoCapStopsAtTheDefaultOne) {
    serveEndless();
    // Three times the default cap, so a request that names no cap would refuse this reply and only
    // one that names kNoLimit can take it.
    const std::string big = pattern(3 * HttpRequest::kDefaultMaxBodyBytes);
    server_.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    const fs::path file = home_.path() / "file";
    struct Case {
        const char* name;
        HttpRequest request;
        HttpError want;
    };
    const Case cases[] = {
        {"GET", HttpRequest::get(url("/endless")), HttpError::TooLarge},
        {"POST", HttpRequest::post(url("/endless"), "x"), HttpError::TooLarge},
        {"JSON POST", HttpRequest::postJson(url("/endless"), os::Value::object({})), HttpError::TooLarge},
        {"download", HttpRequest::download(url("/endless"), file), HttpError::TooLarge},
        {"GET naming no cap", HttpRequest::get(url("/big")).setMaxBodyBytes(os::kNoLimit), HttpError::None},
        {"download naming no cap", HttpRequest::download(url("/big"), file).setMaxBodyBytes(os::kNoLimit), HttpError::None},
    };
    for (const auto& c : cases) {
        for (bool async : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (async ? " async" : " sync"));
            // Each case and mode starts with no file, so a leftover from the previous run cannot
            // satisfy the check.
            fs::remove(file);
            HttpReply got = async ? startAndWait(c.request) : client_.perform(c.request);
            EXPECT_EQ(got.error, c.want) << got.errorText;
            // Download requests carry a destination path, and their body goes to the file instead
            // of to got.body.
            const bool toFile = !c.request.destination.empty();
            if (c.want == HttpError::None) {
                EXPECT_TRUE((toFile ? readFile(file) : got.body) == big);
                continue;
            }
            // The transfer stops at or before the default cap, never after reading past it.
            EXPECT_LE(got.bytesReceived, HttpRequest::kDefaultMaxBodyBytes);
            EXPECT_TRUE(got.body.empty());
            // A download writes into the destination path plus ".temp", and a refused download
            // leaves no such file.
            EXPECT_FALSE(fs::exists(file.string() + ".temp"));
        }
    }
}

// However a request is made, a reply that trickles without end is stopped at the default total
// time; one that names no total runs on while bytes move. It takes the default's own minute.
TEST_F(HttpClientTest, ARequestThatNamesNoTotalTimeEndsAtTheDefaultOne) {
    // A byte a second until the test lets go: never silent for the time-out, never done.
    auto slow = [this](const httplib::Request&, httplib::Response& res) {
        // Each call sends one byte and then waits up to 1 s on the gate. Once the gate opens, the
        // stream ends. A failed write means the client has gone, and returning false ends the
        // response.
        res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
            if (!sink.write("x", 1)) return false;
            std::unique_lock lock(gateMutex_);
            if (gate_.wait_for(lock, std::chrono::seconds(1), [this] { return released_; })) sink.done();
            return true;
        });
    };
    server_.Get("/slow", slow);
    server_.Post("/slow", slow);
    const fs::path file = home_.path() / "file";
    struct Case {
        const char* name;
        HttpRequest request;
    };
    const Case bounded[] = {
        {"GET", HttpRequest::get(url("/slow"))},
        {"POST", HttpRequest::post(url("/slow"), "x")},
        {"JSON POST", HttpRequest::postJson(url("/slow"), os::Value::object({}))},
        {"download", HttpRequest::download(url("/slow"), file)},
    };
    const auto began = std::chrono::steady_clock::now();
    // One slot per bounded case, filled by its completion on the main loop.
    std::vector<std::optional<HttpReply>> got(std::size(bounded));
    for (size_t i = 0; i < got.size(); ++i)
        client_.start(bounded[i].request, [&got, i](const HttpReply& r) { got[i] = r; });
    std::optional<HttpReply> unbounded;
    // Names no total time, so only the silence time-out applies, and one byte a second never trips
    // it.
    client_.start(HttpRequest::get(url("/slow")).setTotalTimeout(os::kNoLimit),
                  [&](const HttpReply& r) { unbounded = r; });
    HttpReply synchronous;
    // A synchronous GET that names no total must also end at the default total time, checked below
    // together with the others.
    std::thread syncCaller([&] { synchronous = client_.perform(HttpRequest::get(url("/slow"))); });

    const auto allEnded = [&] { return std::all_of(got.begin(), got.end(), [](auto& r) { return r.has_value(); }); };
    // Waits up to three times the default total for the bounded requests alone.
    const bool ended = RunLoop::main().runUntil(allEnded, 3 * HttpRequest::kDefaultTotalTimeout);
    // Elapsed seconds, compared with kDefaultTotalTimeout, which is counted in seconds.
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // By the time the bounded ones have ended, the one with no total must still be running.
    EXPECT_FALSE(unbounded) << "named no total: still running";
    release();  // the trickles end, whatever still reads them
    syncCaller.join();
    ASSERT_TRUE(ended);
    // None of the bounded requests ended before the default total had passed.
    EXPECT_GE(took, HttpRequest::kDefaultTotalTimeout);
    // The synchronous reply joins the list so all five get the same checks, labelled by the trace
    // below.
    got.push_back(synchronous);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i < std::size(bounded) ? bounded[i].name : "sync GET");
        EXPECT_EQ(got[i]->error, HttpError::Timeout) << got[i]->errorText;
        EXPECT_NE(got[i]->errorText.find("whole reply"), std::string::npos) << got[i]->errorText;
        // Bytes had moved before the stop, so it was the total time that ended them, not silence.
        EXPECT_GT(got[i]->bytesReceived, 0u);
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return unbounded.has_value(); }, 20));
    ASSERT_TRUE(unbounded->ok()) << unbounded->errorText;
    // At one byte a second for at least the default total, the unbounded body holds at least that
    // many bytes.
    EXPECT_GE(unbounded->body.size(), static_cast<size_t>(HttpRequest::kDefaultTotalTimeout));
}

// A reply that goes on a byte at a time until the test lets it go. A stop pulled from another
// thread ends the request that carries it there and then, with the error that says so, never a
// success, while the server still sends; a request beside it whose own stop is never pulled runs
// to its end; one whose stop was pulled before it started never reaches the server.
TEST_F(HttpClientTest, APulledStopEndsItsRequestAtOnceAndNoOther) {
    // Counts how many times the handler was entered, across both rounds, since it is never reset.
    std::atomic<int> asked{0};
    server_.Get("/held", [this, &asked](const httplib::Request&, httplib::Response& res) {
        ++asked;
        // The 100 ms gap keeps bytes moving so the requests stay open and busy until the gate
        // opens.
        res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
            if (!sink.write("x", 1)) return false;
            std::unique_lock lock(gateMutex_);
            if (gate_.wait_for(lock, std::chrono::milliseconds(100), [this] { return released_; })) sink.done();
            return true;
        });
    });
    // A request under way, synchronous on a caller thread of its own or not, and its reply.
    struct Running {
        std::atomic<std::uint64_t> received{0};
        std::atomic<bool> ended{false};
        HttpReply reply;
        std::thread caller;
    };
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "sync");
        {
            std::lock_guard lock(gateMutex_);
            // The previous round left the gate open, so it is closed again before this round's
            // requests start.
            released_ = false;
        }
        Running stopped, untouched, late;
        Running* const all[] = {&stopped, &untouched, &late};
        // Counts received bytes through onChunk. An async request goes through start, and a sync
        // one runs perform on its own caller thread; the completion is the same either way.
        const auto run = [&](Running& r, HttpRequest req) {
            req.onChunk = [&r](HttpDirection d, std::uint64_t n) {
                if (d == HttpDirection::Received) r.received += n;
            };
            auto done = [&r](const HttpReply& got) {
                r.reply = got;
                r.ended = true;
            };
            if (async)
                client_.start(std::move(req), done);
            else
                r.caller = std::thread([this, req = std::move(req), done]() mutable { done(client_.perform(std::move(req))); });
        };
        // However it goes, the replies are let go and every request has ended before the next round.
        struct Finally {
            std::function<void()> fn;
            ~Finally() { fn(); }
        } endAll{[&] {
            release();
            RunLoop::main().runUntil([&] { return std::all_of(all, all + 3, [](auto* r) { return r->ended.load(); }); }, 20);
            for (auto* r : all)
                if (r->caller.joinable()) r->caller.join();
        }};

        // pulled is stopped mid-transfer, neverPulled is never stopped, and pulledFirst is stopped
        // before its request starts.
        os::HttpStop pulled, neverPulled, pulledFirst;
        run(stopped, HttpRequest::get(url("/held")).setStop(pulled));
        run(untouched, HttpRequest::get(url("/held")).setStop(neverPulled));
        // Both requests have received bytes, so the stop below lands while the server is still
        // sending.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return stopped.received > 0 && untouched.received > 0; }, 10));
        pulledFirst.stop();
        run(late, HttpRequest::get(url("/held")).setStop(pulledFirst));
        pulled.stop();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return stopped.ended && late.ended; }, 10))
            << "a pulled stop leaves its request running";
        // Each stop ends only the request that carries it.
        EXPECT_FALSE(untouched.ended) << "ended by another request's stop";
        for (auto* r : {&stopped, &late}) {
            EXPECT_EQ(r->reply.error, HttpError::Stopped) << r->reply.errorText;
            EXPECT_NE(r->reply.errorText.find("stopped"), std::string::npos) << r->reply.errorText;
            EXPECT_TRUE(r->reply.body.empty());
        }
        release();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return untouched.ended.load(); }, 10));
        ASSERT_TRUE(untouched.reply.ok()) << untouched.reply.errorText;
        // The untouched reply holds exactly the bytes its onChunk counted, one 'x' each.
        EXPECT_EQ(untouched.reply.body, std::string(untouched.received, 'x'));
        EXPECT_EQ(late.received, 0u);
        // The sync round reaches 2 (stopped and untouched) and the async round adds 2 more, making
        // 4, so the late request never reached the server in either round.
        EXPECT_EQ(asked, async ? 4 : 2) << "the request stopped before it started reached the server";
    }
}

TEST_F(HttpClientTest, CookiesRoundTripByDomainAndPath) {
    // Sets two cookies: sid for every path, and theme only under /app.
    server_.Get("/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=abc; Path=/; HttpOnly");
        res.set_header("Set-Cookie", "theme=dark; Path=/app");
        res.set_content("{}", "application/json");
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.has_header("Cookie") ? req.get_header_value("Cookie") : "<none>", "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Get("/app/echo", echo);

    ASSERT_TRUE(client_.perform(HttpRequest::get(url("/login"))).ok());
    // /echo lies outside /app, so only sid is sent.
    EXPECT_EQ(startAndWait(HttpRequest::get(url("/echo"))).body, "sid=abc");
    // Both cookies match /app/echo, and the one with the longer path comes first.
    EXPECT_EQ(client_.perform(HttpRequest::get(url("/app/echo"))).body, "theme=dark; sid=abc");
    // A request that brings its own cookie header sends only that.
    EXPECT_EQ(client_.perform(HttpRequest::get(url("/app/echo")).setHeader("cookie", "sid=mine")).body, "sid=mine");

    // Cookies for one host, in the order they were set.
    auto jar = client_.cookies().cookies("127.0.0.1");
    ASSERT_EQ(jar.size(), 2u);
    EXPECT_EQ(jar[0].name, "sid");
    EXPECT_EQ(jar[0].value, "abc");
    EXPECT_EQ(jar[1].name, "theme");
    EXPECT_EQ(jar[1].path, "/app");
    EXPECT_TRUE(client_.cookies().cookies("example.com").empty());

    // Another client has a jar of its own.
    HttpClient other;
    EXPECT_EQ(other.perform(HttpRequest::get(url("/echo"))).body, "<none>");

    client_.clearCookies();
    // With no host given, cookies() lists the whole jar.
    EXPECT_TRUE(client_.cookies().cookies().empty());
    EXPECT_EQ(startAndWait(HttpRequest::get(url("/echo"))).body, "<none>");
}

// Each case feeds its Set-Cookie headers, in order, to a fresh jar as if they came from the given
// URL, then checks the Cookie header built for the target URL. An empty string means no cookie is
// sent.
TEST(HttpCookieJarTest, DomainPathSecureAndExpiryRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> received;  // url, Set-Cookie
        std::string target;
        std::string want;
    };
    std::vector<Case> cases = {
        {"host-only stays on its host", {{"http://example.com/", "a=1"}}, "http://www.example.com/", ""},
        {"Domain covers sub-hosts", {{"http://example.com/", "a=1; Domain=.Example.com"}}, "http://www.example.com/", "a=1"},
        {"Domain is no mere suffix", {{"http://example.com/", "a=1; Domain=example.com"}}, "http://badexample.com/", ""},
        {"foreign Domain is dropped", {{"http://example.com/", "a=1; Domain=other.com"}}, "http://other.com/", ""},
        {"top-level Domain is dropped", {{"http://example.com/", "a=1; Domain=com"}}, "http://x.com/", ""},
        {"Path matches below itself", {{"http://h.com/", "a=1; Path=/app"}}, "http://h.com/app/x", "a=1"},
        {"Path is no mere prefix", {{"http://h.com/", "a=1; Path=/app"}}, "http://h.com/application", ""},
        {"default path is the folder", {{"http://h.com/dir/page", "a=1"}}, "http://h.com/dir/other", "a=1"},
        {"default path excludes others", {{"http://h.com/dir/page", "a=1"}}, "http://h.com/else", ""},
        {"Secure not over http", {{"https://h.com/", "a=1; Secure"}}, "http://h.com/", ""},
        {"Secure over https", {{"https://h.com/", "a=1; Secure"}}, "https://h.com/", "a=1"},
        {"Max-Age=0 deletes", {{"http://h.com/", "a=1"}, {"http://h.com/", "a=2; Max-Age=0"}}, "http://h.com/", ""},
        {"past Expires deletes",
         {{"http://h.com/", "a=1"}, {"http://h.com/", "a=2; Expires=Wed, 09 Jun 1994 10:18:14 GMT"}},
         "http://h.com/",
         ""},
        {"future Expires keeps", {{"http://h.com/", "a=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT"}}, "http://h.com/", "a=1"},
        {"replacing keeps the place",
         {{"http://h.com/", "a=1"}, {"http://h.com/", "b=2"}, {"http://h.com/", "a=3"}},
         "http://h.com/",
         "a=3; b=2"},
        {"longer path first",
         {{"http://h.com/", "a=1; Path=/"}, {"http://h.com/", "b=2; Path=/x"}},
         "http://h.com/x/y",
         "b=2; a=1"},
        {"no name-value pair is ignored", {{"http://h.com/", "garbage"}, {"http://h.com/", "=v"}}, "http://h.com/", ""},
        {"an address matches itself only", {{"http://10.0.0.1/", "a=1; Domain=0.0.1"}}, "http://10.0.0.1/", ""},
    };
    for (auto& c : cases) {
        os::HttpCookieJar jar;
        // A later header for the same name and path replaces the earlier one, which is how the
        // Max-Age=0 and past Expires cases delete a stored cookie.
        for (auto& [from, header] : c.received) jar.setFromHeader(header, from);
        EXPECT_EQ(jar.headerFor(c.target), c.want) << c.name;
    }
}

// Adds a 1 MiB resource at /pkg whose connection can be broken at a chosen offset, and records
// each request's Range header so the tests can check how a download resumed.
class HttpDownloadTest : public HttpClientTest {
protected:
    // kSize is 1 MiB, so kSize / 2 = 524288 and kSize / 4 = 262144, the offsets that appear in the
    // expected Range headers.
    static constexpr size_t kSize = 1 << 20;
    void SetUp() override {
        HttpClientTest::SetUp();
        content_ = pattern(kSize);
        dest_ = home_.path() / "pkg.zip";
        // A download writes here first and only takes the dest_ name once it is complete.
        temp_ = home_.path() / "pkg.zip.temp";
        // httplib answers Range requests itself; dropAt_ breaks the connection at that offset.
        server_.Get("/pkg", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(seenMutex_);
                // An empty string records a request that carried no Range header.
                ranges_.push_back(req.get_header_value("Range"));
            }
            // httplib calls this provider with offsets inside the requested range.
            res.set_content_provider(kSize, "application/zip", [this](size_t offset, size_t length, httplib::DataSink& sink) {
                size_t stop = dropAt_.load();
                // Returning false at the drop offset breaks the connection mid-body. With
                // holdAtDrop_ set, the handler first waits on the gate, keeping the connection
                // open and silent at that offset.
                if (offset >= stop) {
                    if (holdAtDrop_) holdUntilReleased();
                    return false;
                }
                // At most 64 KiB per call and never past the drop offset. With dropAt_ = 262144,
                // four full 64 KiB writes go out before the next call stops.
                size_t n = std::min({length, size_t(64 * 1024), stop - offset});
                sink.write(content_.data() + offset, n);
                return true;
            });
        });
    }
    // Returns a copy taken under the lock, because handler threads may still be appending.
    std::vector<std::string> ranges() {
        std::lock_guard lock(seenMutex_);
        return ranges_;
    }
    std::string content_;
    fs::path dest_, temp_;
    // SIZE_MAX means the connection is never broken.
    std::atomic<size_t> dropAt_{SIZE_MAX};
    // A plain bool, set before any request starts and only read by handlers afterwards.
    bool holdAtDrop_ = false;
    std::mutex seenMutex_;
    std::vector<std::string> ranges_;
};

TEST_F(HttpDownloadTest, AFinishedDownloadReplacesTheOldFileAndAFailedOneLeavesIt) {
    // The old file is longer than the new body, so any of its bytes left over after the replace
    // would fail the comparison.
    const std::string old(3 * kSize / 2, 'o');  // longer than the new body: nothing of it may stay
    writeFile(dest_, old);
    dropAt_ = kSize / 4;
    auto failed = startAndWait(HttpRequest::download(url("/pkg"), dest_));
    EXPECT_EQ(failed.error, HttpError::Transfer) << failed.errorText;
    // The failed attempt left the existing file untouched.
    EXPECT_TRUE(readFile(dest_) == old);

    dropAt_ = SIZE_MAX;
    auto done = startAndWait(HttpRequest::download(url("/pkg"), dest_));
    ASSERT_TRUE(done.ok()) << done.errorText;
    // The completed download replaced the file whole and took the place of the temp file.
    EXPECT_TRUE(readFile(dest_) == content_);
    EXPECT_FALSE(fs::exists(temp_));
}

TEST_F(HttpDownloadTest, ResumesAfterATransferDroppedHalfway) {
    dropAt_ = kSize / 2;
    // The first attempt breaks at 512 KiB, leaving that much in the temp file.
    auto first = startAndWait(HttpRequest::download(url("/pkg"), dest_));
    EXPECT_EQ(first.error, HttpError::Transfer) << first.errorText;
    EXPECT_FALSE(fs::exists(dest_));  // a partial file never takes the final name
    ASSERT_EQ(fs::file_size(temp_), kSize / 2);

    dropAt_ = SIZE_MAX;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    std::uint64_t chunks = 0;
    bool callbacksOnMain = true;
    std::optional<std::string> contentRange;
    auto req = HttpRequest::download(url("/pkg"), dest_);
    // onResponse receives the reply headers before the body arrives, which is where the
    // Content-Range shows up.
    req.onResponse = [&](const HttpReply& head) { contentRange = head.header("Content-Range"); };
    req.onProgress = [&](std::uint64_t now, std::uint64_t total) {
        progress.emplace_back(now, total);
        callbacksOnMain = callbacksOnMain && RunLoop::isMainThread();
    };
    req.onChunk = [&](HttpDirection d, std::uint64_t n) {
        EXPECT_EQ(d, HttpDirection::Received);
        chunks += n;
    };
    auto second = startAndWait(req);
    ASSERT_TRUE(second.ok()) << second.errorText;
    EXPECT_EQ(second.status, 206);
    // The first attempt sent no Range. The second resumed from the temp file's length, 524288.
    EXPECT_EQ(ranges(), (std::vector<std::string>{"", "bytes=524288-"}));
    // 206 for bytes 524288 to 1048575 of 1048576: the second half of the file.
    EXPECT_EQ(contentRange, "bytes 524288-1048575/1048576");
    EXPECT_TRUE(readFile(dest_) == content_);
    EXPECT_FALSE(fs::exists(temp_));

    // Progress counts the resumed part; chunks count only what moved this time.
    EXPECT_EQ(chunks, kSize / 2);
    EXPECT_EQ(second.bytesReceived, kSize / 2);
    ASSERT_FALSE(progress.empty());
    // Progress starts above the bytes already on disk and reports the whole file's size as its
    // total.
    EXPECT_GT(progress.front().first, kSize / 2);
    EXPECT_EQ(progress.front().second, kSize);
    EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t(kSize), std::uint64_t(kSize)));
    EXPECT_TRUE(callbacksOnMain);
}

TEST_F(HttpDownloadTest, RangeAnsweredOtherwiseNeverCorruptsTheFile) {
    // Answers a Range with the whole body and 200, as a server without range support does.
    server_.Get("/whole", [this](const httplib::Request& req, httplib::Response& res) {
        // Emptying the parsed ranges makes httplib ignore the Range header and send the whole body
        // with 200, as a server without range support would.
        const_cast<httplib::Request&>(req).ranges.clear();
        res.set_content(content_, "application/zip");
    });
    server_.Get("/static",
                [this](const httplib::Request&, httplib::Response& res) { res.set_content(content_, "application/zip"); });
    server_.Get("/missing", [](const httplib::Request& req, httplib::Response& res) {
        // A 404 answer that also ignores the Range header.
        const_cast<httplib::Request&>(req).ranges.clear();
        res.status = 404;
        res.set_content("not found", "text/html");
    });
    struct Case {
        const char* name;
        std::string path;
        std::string staleTemp;
        HttpError error;
        long status;
    };
    // In each success case the stale temp file is discarded and the file is fetched from the
    // start. The 404 case writes nothing, keeps the old part and returns the error page in the
    // body.
    std::vector<Case> cases = {
        {"200 to a Range starts over", "/whole", "stale bytes", HttpError::None, 200},
        {"416 to a Range starts over", "/static", std::string(kSize + 10, 'z'), HttpError::None, 200},
        // A range that does not follow on from the temp file ("bytes 1048576-1048575/1048576").
        {"an inconsistent range starts over", "/pkg", content_, HttpError::None, 200},
        {"an error status writes nothing", "/missing", "kept part", HttpError::Status, 404},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dest_);
        // Puts a stale part in place, which makes the download ask for a Range starting at its
        // length.
        writeFile(temp_, c.staleTemp);
        auto got = startAndWait(HttpRequest::download(url(c.path), dest_));
        EXPECT_EQ(got.error, c.error) << got.errorText;
        EXPECT_EQ(got.status, c.status);
        if (c.error == HttpError::None) {
            EXPECT_TRUE(readFile(dest_) == content_);
            EXPECT_FALSE(fs::exists(temp_));
        } else {
            EXPECT_FALSE(fs::exists(dest_));
            EXPECT_EQ(readFile(temp_), c.staleTemp);
            EXPECT_EQ(got.body, "not found");
        }
    }
}

// The cap bounds the whole file, a resumed part included: judged by the size announced, then by
// the bytes as they come, and the refused file's temp goes. Nothing past the cap is written.
TEST_F(HttpDownloadTest, TheCapBoundsTheWholeFileAndARefusedOneIsRemoved) {
    serveEndless();
    struct Case {
        const char* name;
        std::string path;
        std::string temp;  // left by an earlier attempt
        std::uint64_t cap;
        HttpError want;
    };
    // Half the file, standing in for a part left by an earlier attempt, so the next request
    // resumes at 524288.
    const std::string half = content_.substr(0, kSize / 2);
    // kSize - 1 refuses a 1 MiB file, announced whole or as 512 KiB resumed on top of 512 KiB
    // kept. 256 KiB stops an endless body as it arrives. A cap of exactly kSize lets the resumed
    // file through.
    const Case cases[] = {
        {"announced past the cap", "/pkg", "", kSize - 1, HttpError::TooLarge},
        {"the resumed file's whole past the cap", "/pkg", half, kSize - 1, HttpError::TooLarge},
        {"no length: stopped where it passes the cap", "/endless", "", 256 * 1024, HttpError::TooLarge},
        {"no length over a resumed part: starts over, then stopped", "/endless", half, 256 * 1024, HttpError::TooLarge},
        {"resumed up to exactly the cap", "/pkg", half, kSize, HttpError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dest_);
        fs::remove(temp_);
        if (!c.temp.empty()) writeFile(temp_, c.temp);
        auto got = startAndWait(HttpRequest::download(url(c.path), dest_).setMaxBodyBytes(c.cap));
        EXPECT_EQ(got.error, c.want) << got.errorText;
        // No more than the cap was ever received.
        EXPECT_LE(got.bytesReceived, c.cap);
        if (c.want == HttpError::None) {
            EXPECT_TRUE(readFile(dest_) == content_);
        } else {
            EXPECT_FALSE(fs::exists(dest_));
        }
        // In every case, refused or finished, no temp file is left afterwards.
        EXPECT_FALSE(fs::exists(temp_)) << "a refused file is not kept for a resume";
    }
    // An ordinary failure still keeps its part for the resume (with a cap set).
    dropAt_ = kSize / 4;
    auto dropped = startAndWait(HttpRequest::download(url("/pkg"), dest_).setMaxBodyBytes(kSize));
    EXPECT_EQ(dropped.error, HttpError::Transfer) << dropped.errorText;
    EXPECT_EQ(fs::file_size(temp_), kSize / 4);
}

// The disk must keep what the request asks for, or the default when it names nothing: judged by
// what is announced when the headers come, and by the disk itself while writing. The disk is the test's stand-in (its free space
// shrinks as the temp file grows), but for a file no disk here could hold.
TEST_F(HttpDownloadTest, ADownloadThatWouldLeaveTheDiskTooFullIsStoppedAndRemoved) {
    serveEndless();
    // Announces more bytes than any disk here holds, then sends zeros.
    server_.Get("/vast", [](const httplib::Request&, httplib::Response& res) {
        // Announces 2^50 bytes, which no disk here can hold, and streams zeros at most 64 KiB per
        // call.
        res.set_content_provider(std::uint64_t{1} << 50, "application/zip", [](size_t, size_t length, httplib::DataSink& sink) {
            static const std::string zeros(64 * 1024, '\0');
            return sink.write(zeros.data(), std::min(length, zeros.size()));
        });
    });
    constexpr std::uint64_t kMiB = 1 << 20;
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::uint64_t> diskFree;  // before the temp file; nothing: the real disk's
        std::optional<std::uint64_t> keepFree;  // nothing: none named, the default stands
        HttpError want;
        std::uint64_t receivedFrom, receivedTo;  // what came before it stopped
    };
    // Free space is counted before the temp file. The 1.5 MiB disk must keep 1 MiB, leaving 0.5
    // MiB for about a megabyte still to come, so it is refused when the length is announced. The
    // endless body is stopped while writing once free space drops near the 1 MiB reserve, at
    // between 5 and 8 MiB received.
    const Case cases[] = {
        {"a file larger than the disk", "/vast", std::nullopt, 0, HttpError::NoSpace, 0, 0},
        {"none named: the default stays free", "/pkg", 32 * kMiB, std::nullopt, HttpError::NoSpace, 0, 0},
        {"a disk with less free than must stay", "/pkg", 8 * kMiB, 16 * kMiB, HttpError::NoSpace, 0, 0},
        {"announced more than fits above what must stay", "/pkg", kMiB + kMiB / 2, kMiB, HttpError::NoSpace, 0, 0},
        // No length: the headers tell nothing, the disk runs short as the file grows.
        {"the disk runs short while writing", "/endless", 8 * kMiB, kMiB, HttpError::NoSpace, 5 * kMiB, 8 * kMiB},
        {"room to spare", "/pkg", 8 * kMiB, kMiB, HttpError::None, kSize - 1000, kSize - 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1000-byte earlier part, so the /pkg cases resume and the successful one receives kSize
        // - 1000 bytes.
        writeFile(temp_, content_.substr(0, 1000));  // an earlier part
        fs::remove(dest_);
        if (c.diskFree)
            HttpClient::setFreeSpaceForTesting([this, free = *c.diskFree](const fs::path& folder) {
                // The check is made on the folder that holds the temp file.
                EXPECT_EQ(folder, temp_.parent_path());
                std::error_code ec;
                std::uint64_t used = fs::file_size(temp_, ec);
                if (ec) used = 0;  // not there (yet, or any more)
                return used > free ? 0 : free - used;
            });
        // The disk is what stops these: the file has no cap of its own.
        auto request = HttpRequest::download(url(c.path), dest_).setMaxBodyBytes(os::kNoLimit);
        if (c.keepFree) request.setKeepFreeBytes(*c.keepFree);
        auto got = startAndWait(request);
        HttpClient::setFreeSpaceForTesting(nullptr);
        EXPECT_EQ(got.error, c.want) << got.errorText;
        EXPECT_GE(got.bytesReceived, c.receivedFrom);
        EXPECT_LE(got.bytesReceived, c.receivedTo);
        EXPECT_FALSE(fs::exists(temp_)) << "a refused file is not kept for a resume";
        if (c.want == HttpError::None) {
            EXPECT_TRUE(readFile(dest_) == content_);
        } else {
            EXPECT_FALSE(fs::exists(dest_));
        }
    }
}

// An error reply to a download is held in memory: only its start is kept, however long it goes.
TEST_F(HttpDownloadTest, AnErrorReplyThatNeverEndsKeepsOnlyItsStart) {
    // A 404 whose body never ends, streamed in 64 KiB pieces.
    server_.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
            static const std::string page(64 * 1024, 'x');
            return sink.write(page.data(), page.size());
        });
    });
    writeFile(temp_, "kept part");
    auto got = startAndWait(HttpRequest::download(url("/gone"), dest_));
    EXPECT_EQ(got.error, HttpError::Status) << got.errorText;
    EXPECT_EQ(got.status, 404);
    EXPECT_GT(got.body.size(), 0u);
    // The kept body is non-empty and at most 64 KiB, however long the error page runs.
    EXPECT_LE(got.body.size(), 64u * 1024);
    // The temp file is left exactly as it was.
    EXPECT_EQ(readFile(temp_), "kept part") << "an error status writes nothing and keeps the part";
}

TEST_F(HttpDownloadTest, CancelIsSilentAndKeepsTheTempFileForLater) {
    // The drop is held at 256 KiB, so the connection stays open at that offset while the cancel
    // happens.
    dropAt_ = kSize / 4;
    holdAtDrop_ = true;
    bool completed = false;
    os::HttpTask task;
    auto req = HttpRequest::download(url("/pkg"), dest_);
    bool cancelled = false;
    // Progress callbacks run from the main loop, which only turns inside runUntil, after task has
    // been assigned below. The flag makes sure cancel is called only once.
    req.onProgress = [&](std::uint64_t now, std::uint64_t) {
        if (now >= kSize / 4 && !cancelled) {
            cancelled = true;
            task.cancel();
        }
    };
    task = client_.start(req, [&](const HttpReply&) { completed = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return cancelled; }, 20));
    // Opening the gate lets the held handler return false and close the connection.
    release();
    // The worker lets go of the request (closing its temp file) soon after the cancel.
    auto tempSize = [&] {
        std::error_code ec;
        auto n = fs::file_size(temp_, ec);
        // A missing file counts as size 0.
        return ec ? 0 : n;
    };
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return tempSize() == kSize / 4; }, 10));
    // Gives the completion 0.3 s to arrive. It must not arrive, because a cancel reports nothing.
    RunLoop::main().runUntil([&] { return completed; }, 0.3);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(fs::exists(dest_));

    dropAt_ = SIZE_MAX;
    auto again = client_.perform(HttpRequest::download(url("/pkg"), dest_));
    ASSERT_TRUE(again.ok()) << again.errorText;
    // The temp file kept after the cancel is resumed from 262144.
    EXPECT_EQ(ranges().back(), "bytes=262144-");
    EXPECT_TRUE(readFile(dest_) == content_);
}

TEST_F(HttpClientTest, EveryChunkSentAndReceivedIsCounted) {
    // 100000 bytes up and 300000 down, both large enough to move in several chunks.
    const std::string upload = pattern(100 * 1000), reply = pattern(300 * 1000);
    server_.Post("/sink", [&](const httplib::Request& req, httplib::Response& res) {
        // The reply depends on the body arriving whole, so a wrong upload shows up as a wrong
        // size.
        res.set_content(req.body == upload ? reply : "wrong body", "application/octet-stream");
    });
    for (bool async : {true, false}) {
        SCOPED_TRACE(async ? "async" : "sync");
        std::uint64_t sent = 0, received = 0;
        int chunks = 0;
        bool rightThread = true;
        auto caller = std::this_thread::get_id();
        auto req = HttpRequest::post(url("/sink"), upload);
        // onChunk reports each piece with its direction, and every piece must be reported on the
        // thread that made the request: the main thread for start inside startAndWait, and the
        // caller for perform.
        req.onChunk = [&](HttpDirection d, std::uint64_t n) {
            (d == HttpDirection::Sent ? sent : received) += n;
            ++chunks;
            rightThread = rightThread && std::this_thread::get_id() == caller;
        };
        auto got = async ? startAndWait(req) : client_.perform(req);
        ASSERT_TRUE(got.ok()) << got.errorText;
        EXPECT_EQ(got.body.size(), reply.size());
        EXPECT_EQ(sent, upload.size());
        EXPECT_EQ(received, reply.size());
        EXPECT_EQ(got.bytesSent, upload.size());
        EXPECT_EQ(got.bytesReceived, reply.size());
        EXPECT_GT(chunks, 2);
        EXPECT_TRUE(rightThread);
    }
    // The transfers above have given the client a bandwidth figure above zero.
    EXPECT_GT(client_.averageBandwidth(), 0);
}

TEST_F(HttpClientTest, QueueRunsAtMostItsLimitAtOnce) {
    constexpr int kRequests = 9, kLimit = 3;
    std::mutex m;
    std::condition_variable cv;
    int inFlight = 0, maxInFlight = 0, arrived = 0;
    // Each handler records how many requests are inside at once and holds until three are in or
    // all nine have arrived, with 5 s as a limit. A queue that ran more than three at once would
    // push maxInFlight above kLimit.
    server_.Get("/slot", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        ++arrived;
        maxInFlight = std::max(maxInFlight, ++inFlight);
        cv.notify_all();
        // Hold each request until the queue has filled its slots (or no more are coming).
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return inFlight >= kLimit || arrived == kRequests; });
        --inFlight;
        res.set_content("ok", "text/plain");
    });

    // Runs at most kLimit of its requests at once through client_.
    os::HttpQueue queue(kLimit, client_);
    std::vector<int> order;
    int finishedAfter = -1;
    // Records how many completions had run when the queue reported finished: 9 means it fired
    // after the last one.
    queue.setOnFinished([&] { finishedAfter = static_cast<int>(order.size()); });
    for (int i = 0; i < kRequests; ++i)
        queue.add(HttpRequest::get(url("/slot")), [&, i](const HttpReply& r) {
            EXPECT_TRUE(r.ok()) << r.errorText;
            order.push_back(i);
        });
    // Every added request counts as outstanding until its completion has run.
    EXPECT_EQ(queue.outstanding(), size_t(kRequests));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finishedAfter >= 0; }, 30));
    EXPECT_EQ(order.size(), size_t(kRequests));
    EXPECT_EQ(finishedAfter, kRequests);
    EXPECT_EQ(queue.outstanding(), 0u);
    std::lock_guard lock(m);
    // The limit was reached and never exceeded.
    EXPECT_EQ(maxInFlight, kLimit);
}

TEST_F(HttpClientTest, QueueCancelsTheRestOnTheFirstFailure) {
    std::atomic<int> stallsSeen{0}, stallsDone{0};
    server_.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        ++stallsSeen;
        holdUntilReleased();
        res.set_content("late", "text/plain");
        ++stallsDone;
    });
    // With two slots, stall1 and the refused request start first, and stall2 and stall3 wait in
    // the queue.
    os::HttpQueue queue(2, client_);
    // The first failed reply cancels every other request, running or queued.
    queue.setCancelAllOnFailure(true);
    bool finished = false;
    std::vector<std::string> completions;
    queue.setOnFinished([&] { finished = true; });
    auto record = [&](std::string name) {
        return [&, name](const HttpReply& r) { completions.push_back(name + (r.ok() ? ":ok" : ":failed")); };
    };
    queue.add(HttpRequest::get(url("/stall")), record("stall1"));
    queue.add(HttpRequest::get("http://127.0.0.1:" + std::to_string(closedPort()) + "/"), record("refused"));
    queue.add(HttpRequest::get(url("/stall")), record("stall2"));
    queue.add(HttpRequest::get(url("/stall")), record("stall3"));
    // The refused connection fails fast while stall1 is still held.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !completions.empty(); }, 20));
    // Nothing is left outstanding right after the first failure.
    EXPECT_EQ(queue.outstanding(), 0u);

    release();
    // Waits until every stall handler that did start has answered, so any late completion has had
    // its chance.
    RunLoop::main().runUntil([&] { return stallsDone == stallsSeen; }, 5);
    // Turns the loop another 0.2 s so anything queued would still be delivered.
    RunLoop::main().runUntil([] { return false; }, 0.2);
    // The cancelled requests never call their completions, and since they were cancelled,
    // onFinished is never called either.
    EXPECT_EQ(completions, std::vector<std::string>{"refused:failed"});
    EXPECT_FALSE(finished);
}

TEST(PercentEncodeTest, EscapesEverythingButUnreservedCharacters) {
    struct Case {
        std::string in, out;
    };
    // Only letters, digits and -._~ pass through. Every other byte, NUL, 0x7F, 0xFF and each byte
    // of UTF-8 included, becomes % followed by two upper-case hex digits.
    for (auto& c : std::vector<Case>{
             {"", ""},
             {"AZaz09-._~", "AZaz09-._~"},
             {"a/b", "a%2Fb"},
             {"?#[]@", "%3F%23%5B%5D%40"},
             {"&=+;,", "%26%3D%2B%3B%2C"},
             {"a b%", "a%20b%25"},
             {"中文", "%E4%B8%AD%E6%96%87"},
             {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
         })
        EXPECT_EQ(os::percentEncode(c.in), c.out) << c.in;
}

TEST(PercentEncodeTest, DecodeUndoesEncodeAndRefusesBrokenEscapes) {
    // The values include '%', '+', '#', a space, UTF-8 and NUL, all of which must come back
    // exactly.
    for (const std::string& v : std::vector<std::string>{"", "a/b?c=d&e#f g+h%", "中文", std::string("\0\xff", 2)})
        EXPECT_EQ(os::percentDecode(os::percentEncode(v)), v);
    EXPECT_EQ(os::percentDecode("a+b%2f"), "a+b/");  // "+" is not a space in a path
    // A lone %, a single hex digit, or a non-hex digit makes the decode return a result that tests
    // false, never a partial string.
    for (const char* bad : {"%", "%2", "%zz", "a%g1"}) EXPECT_FALSE(os::percentDecode(bad)) << bad;
}

TEST_F(HttpClientTest, EncodedValuesArriveWhole) {
    std::mutex m;
    std::string target, segment, query, rest;
    // Captures the raw target, the decoded path segment and the decoded query values.
    server_.Get(R"(/seg/(.*)/tail)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        target = req.target;
        segment = req.matches[1];
        query = req.get_param_value("q");
        rest = req.get_param_value("next");
        res.set_content("ok", "text/plain");
    });
    const std::string value = "a/b?c=d&e#f g+h%中";
    const std::string encoded = os::percentEncode(value);
    // The same encoded value goes into the path segment and into the query, followed by a second
    // parameter that must stay separate.
    const std::string path = "/seg/" + encoded + "/tail?q=" + encoded + "&next=1";
    auto got = client_.perform(HttpRequest::get(url(path)));
    ASSERT_TRUE(got.ok()) << got.errorText;
    EXPECT_EQ(got.status, 200);
    std::lock_guard lock(m);
    // The client sends the path as assembled, without encoding it again.
    EXPECT_EQ(target, path);  // sent as assembled: one segment, one query value
    EXPECT_EQ(segment, value);
    EXPECT_EQ(query, value);
    EXPECT_EQ(rest, "1");
}

// libcurl is opened by the first request, not with the program. Where it cannot be opened (here a
// file of its name that is no library, found first through LD_LIBRARY_PATH in a child process, as
// the loader reads that variable only at the start), every request fails with the reason, sync or
// async, and the client neither hangs nor stops answering.
TEST(HttpClientWithoutCurlTest, RequestsFailWithTheReason) {
    // Runs as the parent when the variable is unset, and as the child when it is set.
    if (!std::getenv("QBANK_TEST_WITHOUT_CURL")) {
        os::TempHome home;
        // An empty file named after libcurl's shared object, which the loader finds first through
        // LD_LIBRARY_PATH and cannot load.
        writeFile(home.path() / "libcurl.so.4", "");
        std::vector<std::string> env = {"QBANK_TEST_WITHOUT_CURL=1", "LD_LIBRARY_PATH=" + home.path().string()};
        // rfind with position 0 is a prefix test. Any inherited LD_LIBRARY_PATH is dropped so the
        // one set above is the only one.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // /proc/self/exe names this test binary, and the filter runs only this test in the child.
        std::string self = fs::canonical("/proc/self/exe").string(),
                    filter = "--gtest_filter=HttpClientWithoutCurlTest.RequestsFailWithTheReason";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn with no file actions lets the child inherit this process's output, so the
        // child's failures print above.
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child exits with 0 only if every expectation inside it held.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are above";
        return;
    }
    RunLoop::main().reset(true);
    os::TempHome home;
    HttpClient client;
    // The port is closed, so nothing is listening; the only possible error comes from failing to
    // load libcurl.
    const auto request = HttpRequest::get("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    HttpReply sync = client.perform(request);
    EXPECT_EQ(sync.error, HttpError::Transfer);
    EXPECT_EQ(sync.errorText, "libcurl is missing");
    // Two rounds show the client still answers after a failed load, instead of hanging or dropping
    // the completion.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        HttpReply got;
        bool done = false;
        client.start(request, [&](const HttpReply& r) {
            got = r;
            done = true;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
        EXPECT_EQ(got.error, HttpError::Transfer);
        EXPECT_EQ(got.errorText, "libcurl is missing");
    }
}
