#pragma once
// What the browser page does, spoken over real HTTP by a test: reads the event stream on a thread
// of its own, answers script calls there, and posts input as the page's own origin and tab. And
// the fixture of the server tests: a screen in a test environment with the UI server running.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/os/Bundle.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WebView.h"
#include "platform/web/UiServer.h"

namespace webtest {

namespace t = ui::testing;

struct Event {
    std::string name;
    os::Value data;
};

// What the browser page does, over HTTP: reads the event stream on a thread of its own, answers
// script calls there, and posts input.
class PageClient {
public:
    PageClient(int port, std::string token, std::string tab = "test-tab-" + std::to_string(++tabs))
        : port_(port), cookie_("qbank_token_" + std::to_string(port) + "=" + token), tab_(std::move(tab)) {
        stream_.set_read_timeout(60, 0);
        reader_ = std::thread([this] {
            std::string buffer;
            auto asked = headers();
            asked.emplace("Accept", "text/event-stream");
            stream_.Get(("/events?tab=" + tab_).c_str(), asked, [&](const char* data, size_t n) {
                buffer.append(data, n);
                for (size_t end; (end = buffer.find("\n\n")) != std::string::npos; buffer.erase(0, end + 2))
                    parse(buffer.substr(0, end));
                return true;
            });
            std::lock_guard lock(mutex_);
            ended_ = true;
            cv_.notify_all();
        });
    }
    ~PageClient() { close(); }

    void close() {
        stream_.stop();
        if (reader_.joinable()) reader_.join();
    }

    // The next event of that name (and matching pred), running the main loop meanwhile.
    std::optional<os::Value> next(const std::string& name, const std::function<bool(const os::Value&)>& pred = {},
                                  double timeout = 10) {
        std::optional<os::Value> found;
        os::RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(mutex_);
                while (!events_.empty()) {
                    Event e = std::move(events_.front());
                    events_.pop_front();
                    if (e.name == name && (!pred || pred(e.data))) {
                        found = std::move(e.data);
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return found;
    }

    // What the page's own requests carry: the cookie, and its origin as the browser sends it.
    httplib::Headers headers() const {
        return {
            {"Cookie", cookie_}, {"Origin", "http://127.0.0.1:" + std::to_string(port_)}, {"Sec-Fetch-Site", "same-origin"}};
    }
    int postStatus(const std::string& path, os::Value body) {
        body.set("tab", tab_);
        httplib::Client c("127.0.0.1", port_);
        auto r = c.Post(path.c_str(), headers(), body.toJson(), "application/json");
        return r ? r->status : -1;
    }
    bool post(const std::string& path, const os::Value& body) { return postStatus(path, body) == 204; }
    httplib::Result get(const std::string& path) {
        httplib::Client c("127.0.0.1", port_);
        return c.Get(path.c_str(), {{"Cookie", cookie_}, {"Sec-Fetch-Site", "same-origin"}});
    }
    int inputStatus(std::vector<os::Value> events) {
        os::Value list = os::Value::array();
        for (auto& e : events) {
            e.set("seq", ++seq_);
            list.push_back(std::move(e));
        }
        return postStatus("/input", os::Value::object({{"events", list}}));
    }
    bool input(std::vector<os::Value> events) { return inputStatus(std::move(events)) == 204; }
    const std::string& cookie() const { return cookie_; }
    static inline int tabs = 0;
    long long lastSeq() const { return seq_; }
    // Comment blocks the stream carried (": ..."), which a page ignores.
    int comments() {
        std::lock_guard lock(mutex_);
        return comments_;
    }

    // Answers script calls on the reader thread; unset, they go unanswered.
    std::function<std::optional<std::string>(const os::Value&)> onEval;

private:
    void parse(const std::string& block) {
        Event e;
        std::string data;
        size_t start = 0;
        while (start < block.size()) {
            size_t end = block.find('\n', start);
            std::string line = block.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.rfind("event: ", 0) == 0) e.name = line.substr(7);
            if (line.rfind("data: ", 0) == 0) data += line.substr(6);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (block.rfind(":", 0) == 0) {
            std::lock_guard lock(mutex_);
            ++comments_;
        }
        if (e.name.empty()) return;
        e.data = os::Value::parseJson(data).value_or(os::Value());
        if (e.name == "eval" && onEval) {
            if (auto answer = onEval(e.data)) post("/script", os::Value::object({{"id", e.data["id"]}, {"result", *answer}}));
        }
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
        cv_.notify_all();
    }

    int port_;
    std::string cookie_;
    std::string tab_;
    httplib::Client stream_{"127.0.0.1", port_};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Event> events_;
    bool ended_ = false;
    int comments_ = 0;
    long long seq_ = 0;
};

// A connection that sends exactly what it is given, and reads what comes back.
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& text) {
        return connected_ && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // Everything until the server closes (or five seconds pass): what was read, and whether it closed.
    std::pair<std::string, bool> readToEnd() {
        std::string out;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n == 0) return {out, true};
            // A reset is the server closing too (bytes it never read were on their way).
            if (n < 0) return {out, errno == ECONNRESET};
            out.append(buffer, static_cast<size_t>(n));
        }
    }

    // Whether the server has answered or closed by now, without waiting.
    bool heard() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // One answer (its head, and a body of the length it declares), or nothing when the server
    // closed or five seconds passed first.
    std::optional<std::string> readAnswer() {
        for (;;) {
            const size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                const std::string head = pending_.substr(0, end);
                if (auto at = head.find("Content-Length: "); at != std::string::npos) length = std::stoul(head.substr(at + 16));
                if (pending_.size() >= end + 4 + length) {
                    std::string answer = pending_.substr(0, end + 4 + length);
                    pending_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            char buffer[4096];
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    bool connected_ = false;
    std::string pending_;
};

// A site on loopback whose every answer trickles: its head at once, then a byte every half second
// for as long as anyone reads (a picture on a slow network, or a hostile server). It counts the
// connections it took, and those still open (until their reader closes them).
class TricklingSite {
public:
    TricklingSite() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 512) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            ADD_FAILURE() << "the trickling site cannot listen";
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~TricklingSite() {
        stop_ = true;
        thread_.join();
        for (int fd : readers_) ::close(fd);
        ::close(listener_);
    }
    TricklingSite(const TricklingSite&) = delete;
    TricklingSite& operator=(const TricklingSite&) = delete;

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Its addresses as the content origin fetches them.
    std::string net() const { return "/net/http/127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_; }
    int open() const { return open_; }

private:
    void run() {
        static const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n";
        while (!stop_) {
            for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                ++connections_;
                ++open_;
                (void)!::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                readers_.push_back(fd);
            }
            char drain[4096];
            std::erase_if(readers_, [&](int fd) {
                ssize_t n;
                while ((n = ::recv(fd, drain, sizeof drain, 0)) > 0) {
                }
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(fd);
                    --open_;
                    return true;
                }
                (void)!::send(fd, "1\r\nx\r\n", 6, MSG_NOSIGNAL);
                return false;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }

    int listener_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> open_{0};
    std::vector<int> readers_;
    std::thread thread_;
};

inline const os::Value* findNode(const os::Value& node, std::uint64_t id) {
    if (static_cast<std::uint64_t>(node["id"].intValue()) == id) return &node;
    for (auto& c : node["children"].items())
        if (auto* f = findNode(c, id)) return f;
    return nullptr;
}

struct WebLog : ui::WebViewDelegate {
    std::vector<std::string> asked;
    int finished = 0, failed = 0;
    bool shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& r, ui::WebViewNavigationType) override {
        asked.push_back(r.url);
        return r.url.rfind("qbprotocol://", 0) != 0;
    }
    void webViewDidFinishLoad(ui::WebView&) override { ++finished; }
    void didFailLoadWithError(ui::WebView&, const std::string&) override { ++failed; }
};

class UiServerTest : public ::testing::Test {
protected:
    t::Environment env;
    std::shared_ptr<ui::ViewController> vc = std::make_shared<ui::ViewController>();
    std::unique_ptr<web::UiServer> server;
    std::shared_ptr<WebLog> webLog = std::make_shared<WebLog>();

    void SetUp() override {
        env.show(vc);
        restart([](web::UiServerOptions&) {});
    }
    void TearDown() override { server->stop(); }

    // The server again, with options of the test's own.
    void restart(const std::function<void(web::UiServerOptions&)>& options) {
        if (server) server->stop();
        web::UiServerOptions opt;
        opt.printAddress = false;
        opt.scriptTimeout = 0.5;
        options(opt);
        server = std::make_unique<web::UiServer>(opt);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }
    // A GET of the content origin as a web view's frame asks it (no cookie).
    httplib::Result contentGet(const std::string& path, httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", server->contentPort());
        client.set_read_timeout(60, 0);
        return client.Get(path.c_str(), headers);
    }

    std::shared_ptr<ui::WebView> addWebView() {
        auto wv = std::make_shared<ui::WebView>(ui::Rect{0, 64, 320, 300});
        wv->setDelegate(webLog);
        vc->view()->addSubview(wv);
        return wv;
    }
    std::string bundleUrl() const { return "file://" + os::Bundle::resourcePath().string() + "/"; }
};

}  // namespace webtest
