#pragma once
// A hostile server on loopback in front of one of the reference server's: it passes every
// request through to the server behind it and answers the paths a test names itself (an HTTP
// error, a body that never ends, a page that frames what it should not). The app is pointed at
// front.root() instead of the server's own root; what it sends and what it gets otherwise are the
// reference server's.
//
//   HostileFront front(server->apiRoot());
//   front.answer("/api/1.0/json/user/SoftInfo/", [](const httplib::Request&, httplib::Response& res) {
//       res.status = 500;
//       res.set_content(R"({"Message":"An error has occurred."})", "application/json");
//   });
//   ServerApi::setApiBaseUrl(front.root() + "/api/");
//
// Header-only; test programs that include it link cpp-httplib.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/ListenThread.h"

namespace testsupport {

class HostileFront {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // upstream: the root of the server behind, "http://127.0.0.1:<port>".
    explicit HostileFront(std::string upstream) : upstream_(std::move(upstream)) {
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            if (auto own = handlerFor(req.path)) return own(req, res);
            pass(req, res);
        };
        server_.Get(".*", route);
        server_.Post(".*", route);
        server_.set_keep_alive_max_count(1);  // no connection left open for the stop to wait out
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = os::startListening(server_);
    }
    ~HostileFront() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    HostileFront(const HostileFront&) = delete;
    HostileFront& operator=(const HostileFront&) = delete;

    // "http://127.0.0.1:<port>", no slash at the end.
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Requests whose path begins with prefix get handler's answer; a later prefix that also
    // matches wins. Handlers run on the server's threads.
    void answer(std::string prefix, Handler handler) {
        std::lock_guard lock(m_);
        own_.emplace_back(std::move(prefix), std::move(handler));
    }

    // Whether the front is being stopped: a handler that streams without end stops then.
    bool stopping() const { return stopping_; }

    // Bytes a streaming handler has sent so far (it adds them with sent()).
    std::uint64_t bytesSent() const { return sent_; }
    void sent(std::uint64_t bytes) { sent_ += bytes; }

    // How many requests it had whose path begins with prefix.
    size_t asked(const std::string& prefix) const {
        std::lock_guard lock(m_);
        return static_cast<size_t>(
            std::count_if(paths_.begin(), paths_.end(), [&](const std::string& p) { return p.rfind(prefix, 0) == 0; }));
    }

    // The paths it was asked for, its own and those it passed on, oldest first.
    std::vector<std::string> paths() const {
        std::lock_guard lock(m_);
        return paths_;
    }

    // A handler that answers status with body (a refusal, or a reply of a shape the reference
    // server never gives), setting cookie first when one is given.
    static Handler replying(int status, std::string body, std::string cookie = {}) {
        return [status, body = std::move(body), cookie = std::move(cookie)](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            if (!cookie.empty()) res.set_header("Set-Cookie", cookie);
            res.set_content(body, "application/json; charset=utf-8");
        };
    }

    // A handler that answers 200 with a body of the type that never ends (zero bytes after
    // prefix, in chunks), until the client goes or the front stops.
    Handler endless(std::string type, std::string prefix = {}) {
        return [this, type = std::move(type), prefix = std::move(prefix)](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(type, [this, prefix](size_t offset, httplib::DataSink& sink) {
                if (stopping_) return false;
                static const std::string zeros(64 * 1024, '\0');
                const std::string& chunk = offset == 0 && !prefix.empty() ? prefix : zeros;
                // Counted as its write starts: a reader may have it (and judge it) before the
                // write returns, or fail the write once it has read past its bound.
                sent(chunk.size());
                return sink.write(chunk.data(), chunk.size());
            });
        };
    }

private:
    Handler handlerFor(const std::string& path) {
        std::lock_guard lock(m_);
        paths_.push_back(path);
        for (auto it = own_.rbegin(); it != own_.rend(); ++it)
            if (path.rfind(it->first, 0) == 0) return it->second;
        return nullptr;
    }

    void pass(const httplib::Request& req, httplib::Response& res) {
        httplib::Client upstream(upstream_);
        upstream.set_read_timeout(60, 0);
        httplib::Headers headers;
        for (const auto& [name, value] : req.headers) {
            // The client library sets these itself for the request it makes.
            if (name == "Host" || name == "Content-Length" || name == "Connection" || name == "Accept-Encoding" ||
                name == "REMOTE_ADDR" ||
                name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            headers.emplace(name, value);
        }
        auto type = req.get_header_value("Content-Type");
        auto result = req.method == "POST" ? upstream.Post(req.target, headers, req.body, type)
                                           : upstream.Get(req.target, headers);
        if (!result) {
            res.status = 502;
            return;
        }
        res.status = result->status;
        for (const auto& [name, value] : result->headers) {
            if (name == "Content-Length" || name == "Transfer-Encoding" || name == "Connection" || name == "Keep-Alive")
                continue;
            res.headers.emplace(name, value);
        }
        res.body = std::move(result->body);
    }

    std::string upstream_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> sent_{0};
    mutable std::mutex m_;
    std::vector<std::pair<std::string, Handler>> own_;
    std::vector<std::string> paths_;
};

}  // namespace testsupport
