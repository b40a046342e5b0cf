#pragma once
// Runs a bound HTTP server (cpp-httplib's Server) on a thread of its own and returns once it
// listens: the library's stop() does nothing before then, so a stop() that came too early
// would leave the thread listening and its join hanging.
#include <atomic>
#include <memory>
#include <thread>

namespace os {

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

}  // namespace os
