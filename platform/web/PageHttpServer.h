#pragma once
// The page server's HTTP server: cpp-httplib's routing and handlers, with the waiting for requests
// taken out of its threads. A connection waits for its next request in one watcher thread (epoll),
// holding no thread and no more than its socket; once the request's headers have come whole (and
// its body, when short) it goes to a bounded pool of threads that runs the handler, and after the
// answer back to the watcher for the next request. So connections that send slowly, or never,
// cost the page nothing but a place among those waiting:
//   - a request must come whole within a deadline from its first byte, its body too; only an
//     upload (a request the server names so) has a longer deadline for its body;
//   - a longer body is read by its handler's thread, and only so many such bodies at once: the
//     others wait their turn among the waiting, holding no thread, so the page's own requests
//     always find threads;
//   - a connection waits a while for its next request, and when every place is taken the one
//     idle longest gives up its place first (then the slow request closest to its deadline).
//
//   web::PageHttpServer svr;
//   svr.Get(...); svr.bindTo("127.0.0.1", 0); ... listen_after_bind() on a thread ...
//   svr.stop(); svr.shutdownConnections();
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace web {

struct PageHttpLimits {
    std::chrono::milliseconds requestDeadline{10000};  // a request, from its first byte to its last
    std::chrono::milliseconds uploadDeadline{30000};   // an upload's body, from the end of its headers
    std::chrono::milliseconds idleWait{5000};          // a connection waiting for its (next) request
    std::chrono::milliseconds writeWait{5000};         // an answer's write that moves nothing
    size_t maxWaiting = 4096;                          // connections waiting for a request
    size_t threads = 64;                               // requests handled at once
    size_t bodyReaders = 16;                           // of them, reading a longer body
    size_t maxHeadBytes = 64 << 10;                    // a request line and headers
    size_t heldBodyBytes = 64 << 10;                   // bodies up to this come whole before the handler runs
    // Requests that may send a long body slowly (a photo the user chose); none when unset.
    std::function<bool(std::string_view method, std::string_view path)> isUpload;
};

class PageHttpServer : public httplib::Server {
public:
    explicit PageHttpServer(PageHttpLimits limits = {});
    ~PageHttpServer() override;
    PageHttpServer(const PageHttpServer&) = delete;
    PageHttpServer& operator=(const PageHttpServer&) = delete;

    // Binds as the library does (port 0: a free one), with room for many connections at once in
    // the listening socket's queue (the library asks for 5: a burst of connections past them has
    // the page's own wait seconds for the retry of its connect), and alone: a port another
    // program listens on is refused (os::listenAlone). The port, or -1.
    int bindTo(const std::string& host, int port);
    // After stop(): closes the waiting connections and ends the handlers' threads.
    void shutdownConnections();
    // Connections waiting for a request now.
    size_t waitingConnections() const;

    struct Impl;

private:
    // Called by the library's listener for each accepted connection (on its thread, the task
    // queue running it at once): the connection joins those waiting.
    bool process_and_close_socket(socket_t sock) override;
    bool handle(httplib::Stream& stream, bool& closed);

    std::shared_ptr<Impl> impl_;
};

}  // namespace web
