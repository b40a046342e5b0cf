#pragma once
// Runs a bound HTTP server (cpp-httplib's Server) on a thread of its own and returns once it
// listens: the library's stop() does nothing before then, so a stop() that came too early
// would leave the thread listening and its join hanging.
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <thread>

namespace os {

// Before its bind: the server's port is its alone. The library as Debian builds it asks for
// SO_REUSEPORT, with which a second process binds the same port and the kernel then splits the
// connections between the two; SO_REUSEADDR alone still lets a restart bind over connections of
// the run before that are closing.
template <class Server>
void listenAlone(Server& server) {
    server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

template <class Server>
std::thread startListening(Server& server) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread t([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    while (!server.is_running() && !*ended) std::this_thread::yield();
    return t;
}

// The same thread started without that wait, for a start-up that should not pause on it: the
// socket listens from its bind on, so connections queue until the thread takes them. stop()
// waits until the server listens, then stops it and joins the thread.
template <class Server>
class Listening {
public:
    void start(Server& server) {
        server_ = &server;
        ended_ = std::make_shared<std::atomic<bool>>(false);
        thread_ = std::thread([&server, ended = ended_] {
            server.listen_after_bind();
            *ended = true;
        });
    }
    void stop() {
        if (!thread_.joinable()) return;
        while (!server_->is_running() && !*ended_) std::this_thread::yield();
        server_->stop();
        thread_.join();
    }

private:
    Server* server_ = nullptr;
    std::shared_ptr<std::atomic<bool>> ended_;
    std::thread thread_;
};

}  // namespace os
