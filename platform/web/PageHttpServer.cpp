#include "platform/web/PageHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/os/ListenThread.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

// The listener's task runs at once on its thread: all it does is hand the connection on.
class AtOnce : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// A thread for each request being handled, up to a bound, made as requests come; idle threads
// wait for the next. Requests past the bound wait their turn.
class Pool {
public:
    explicit Pool(size_t maxThreads) : max_(maxThreads) {}
    ~Pool() { shutdown(); }

    // False once shut down.
    bool enqueue(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        tasks_.push_back(std::move(fn));
        if (tasks_.size() > idle_ && threads_.size() < max_) threads_.emplace_back([this] { work(); });
        cv_.notify_one();
        return true;
    }

    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            cv_.wait(lock, [this] { return stopped_ || !tasks_.empty(); });
            --idle_;
            if (tasks_.empty()) return;
            auto fn = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    size_t max_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopped_ = false;
};

void closeSocket(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Where a request's headers end (after their blank line), if they have.
size_t headEnd(const std::string& b) {
    const size_t crlf = b.find("\r\n\r\n"), lf = b.find("\n\n");
    size_t end = std::string::npos;
    if (crlf != std::string::npos) end = crlf + 4;
    if (lf != std::string::npos) end = std::min(end, lf + 2);
    return end;
}

// The method and path of a request's first line ("POST", "/pick/3"); empty when it has none.
std::pair<std::string_view, std::string_view> requestLine(std::string_view head) {
    const size_t method = head.find(' ');
    if (method == std::string_view::npos) return {};
    const size_t target = head.find_first_of(" \r\n", method + 1);
    std::string_view t = head.substr(method + 1,
                                     target == std::string_view::npos ? std::string_view::npos : target - method - 1);
    return {head.substr(0, method), t.substr(0, t.find('?'))};
}

// The body length a head declares; 0 when it declares none or one the handler will refuse.
std::uint64_t declaredLength(std::string_view head) {
    constexpr std::string_view kName = "content-length:";
    for (size_t at = 0; at < head.size();) {
        size_t end = head.find('\n', at);
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(at, end - at);
        at = end + 1;
        if (line.size() <= kName.size()) continue;
        bool same = true;
        for (size_t i = 0; i < kName.size() && same; ++i) same = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        if (!same) continue;
        std::uint64_t n = 0;
        size_t digits = 0;
        for (char c : line.substr(kName.size())) {
            if (c >= '0' && c <= '9' && digits < 18) {
                n = n * 10 + static_cast<std::uint64_t>(c - '0');
                ++digits;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return 0;
            }
        }
        return n;
    }
    return 0;
}

std::string addressText(const sockaddr_storage& a, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        auto& in = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (a.ss_family == AF_INET6) {
        auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    return text;
}

// A connection's stream for one request whose first bytes came already; a read waits no longer
// than the request's deadline, a write no longer than the write wait.
class HeldStream : public httplib::Stream {
public:
    HeldStream(int fd, std::string buffered, Clock::time_point readDeadline, std::chrono::milliseconds writeWait)
        : fd_(fd), buffer_(std::move(buffered)), readDeadline_(readDeadline), writeWait_(writeWait) {}

    bool is_readable() const override { return at_ < buffer_.size() || wait(POLLIN, untilDeadline()); }
    bool is_writable() const override { return wait(POLLOUT, writeWait_); }

    ssize_t read(char* ptr, size_t size) override {
        if (at_ < buffer_.size()) {
            size_t n = std::min(size, buffer_.size() - at_);
            std::memcpy(ptr, buffer_.data() + at_, n);
            at_ += n;
            return static_cast<ssize_t>(n);
        }
        if (!wait(POLLIN, untilDeadline())) {
            expired_ = true;
            return -1;
        }
        return ::recv(fd_, ptr, size, MSG_DONTWAIT);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0) ip = addressText(a, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0) ip = addressText(a, port);
    }
    socket_t socket() const override { return fd_; }

    // What came after this request (a next one sent at once).
    std::string leftover() const { return buffer_.substr(at_); }
    // Whether a read waited past the deadline: the request never came whole.
    bool expired() const { return expired_; }

private:
    std::chrono::milliseconds untilDeadline() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - Clock::now());
    }
    bool wait(short events, std::chrono::milliseconds ms) const {
        if (ms.count() <= 0) return false;
        pollfd p{fd_, events, 0};
        int r;
        do r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(ms.count(), 1 << 30)));
        while (r < 0 && errno == EINTR);
        return r > 0;
    }

    int fd_;
    std::string buffer_;
    size_t at_ = 0;
    Clock::time_point readDeadline_;
    std::chrono::milliseconds writeWait_;
    bool expired_ = false;
};

// Sockets the process may hold: raised to what the system allows (up to a bound), so that the
// connections waiting are bounded by the places below and never by a failing accept.
size_t socketsAllowed() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    const rlim_t wanted = std::min<rlim_t>(r.rlim_max, 16384);
    if (r.rlim_cur < wanted) {
        r.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &r);
        ::getrlimit(RLIMIT_NOFILE, &r);
    }
    return static_cast<size_t>(r.rlim_cur);
}

}  // namespace

struct PageHttpServer::Impl {
    struct Waiting {
        std::string buffer;
        Clock::time_point deadline;
        bool started = false;  // a byte of the request came
        bool queued = false;   // its head came whole; its longer body waits for a reader
    };
    enum class Read { More, Ready, Gone, TooLong };
    // A request handed to a thread, with the deadline of what it still reads.
    struct Handed {
        int fd;
        std::string buffer;
        Clock::time_point readDeadline;
        bool reader;  // reads a longer body: one of the bounded readers
    };

    PageHttpServer* server;
    PageHttpLimits limits;
    mutable std::mutex mutex;
    std::unordered_map<int, Waiting> waiting;
    std::deque<int> queue;  // queued connections, first come first
    size_t readers = 0;
    bool stopping = false;
    int epoll = -1;
    int wake = -1;
    std::thread watcher;
    Pool pool;

    Impl(PageHttpServer* s, PageHttpLimits l) : server(s), limits(l), pool(l.threads) {
        const size_t sockets = socketsAllowed();
        limits.maxWaiting = std::max<size_t>(1, std::min(limits.maxWaiting, sockets > 512 ? sockets - 256 : sockets / 2));
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = wake;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &ev);
        watcher = std::thread([this] { watch(); });
    }

    // Whether a buffer holds a whole request as far as it waits here.
    Read judge(const std::string& buffer) const {
        const size_t end = headEnd(buffer);
        if (end == std::string::npos ? buffer.size() > limits.maxHeadBytes : end > limits.maxHeadBytes) return Read::TooLong;
        if (end == std::string::npos) return Read::More;
        const std::uint64_t length = declaredLength(std::string_view(buffer).substr(0, end));
        if (length > limits.heldBodyBytes || buffer.size() >= end + length) return Read::Ready;
        return Read::More;
    }

    // Whether a whole head's body is still to come, longer than is held here.
    bool bodyToCome(const std::string& buffer) const {
        const size_t end = headEnd(buffer);
        const std::uint64_t length = declaredLength(std::string_view(buffer).substr(0, end));
        return length > limits.heldBodyBytes && buffer.size() < end + length;
    }

    // Under the lock, a request whose head came whole (out of the watch): handed on, or queued
    // among the waiting while every reader of longer bodies is busy.
    std::optional<Handed> ready(int fd, Waiting w) {
        if (!bodyToCome(w.buffer)) return Handed{fd, std::move(w.buffer), w.deadline, false};
        // An upload's body has its own, longer deadline; any other's is its request's.
        auto [method, path] = requestLine(w.buffer);
        if (limits.isUpload && limits.isUpload(method, path)) w.deadline = Clock::now() + limits.uploadDeadline;
        if (readers < limits.bodyReaders) {
            ++readers;
            return Handed{fd, std::move(w.buffer), w.deadline, true};
        }
        w.queued = true;
        queue.push_back(fd);
        waiting.insert_or_assign(fd, std::move(w));
        return std::nullopt;
    }

    // A reader is done: the request queued first takes its turn.
    void readerDone() {
        std::optional<Handed> next;
        {
            std::lock_guard lock(mutex);
            --readers;
            while (!next && !queue.empty() && !stopping) {
                auto it = waiting.find(queue.front());
                queue.pop_front();
                if (it == waiting.end() || !it->second.queued) continue;  // dropped meanwhile
                ++readers;
                next = Handed{it->first, std::move(it->second.buffer), it->second.deadline, true};
                waiting.erase(it);
            }
        }
        if (next) dispatch(std::move(*next));
    }

    // A connection joins those waiting, with what came of its next request already.
    void add(int fd, std::string buffer) {
        std::unique_lock lock(mutex);
        if (stopping) {
            lock.unlock();
            closeSocket(fd);
            return;
        }
        Waiting w;
        w.started = !buffer.empty();
        w.deadline = Clock::now() + (w.started ? limits.requestDeadline : limits.idleWait);
        w.buffer = std::move(buffer);
        if (w.started && judge(w.buffer) == Read::Ready) {
            auto handed = ready(fd, std::move(w));
            lock.unlock();
            if (handed) dispatch(std::move(*handed));
            return;
        }
        if (waiting.size() >= limits.maxWaiting) evictOne();
        waiting.emplace(fd, std::move(w));
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
    }

    // Every place is taken: the connection idle longest goes, else the slow request nearest its end.
    void evictOne() {
        auto chosen = waiting.end();
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (chosen == waiting.end()) {
                chosen = it;
                continue;
            }
            const auto& a = it->second;
            const auto& b = chosen->second;
            if (a.started != b.started ? !a.started : a.deadline < b.deadline) chosen = it;
        }
        if (chosen != waiting.end()) drop(chosen);
    }

    void drop(std::unordered_map<int, Waiting>::iterator it) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, it->first, nullptr);
        closeSocket(it->first);
        waiting.erase(it);
    }

    Read readInto(int fd, Waiting& w, Clock::time_point now) {
        char chunk[16384];
        for (;;) {
            ssize_t r = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (r > 0) {
                if (!w.started) {
                    w.started = true;
                    w.deadline = now + limits.requestDeadline;
                }
                w.buffer.append(chunk, static_cast<size_t>(r));
                if (w.buffer.size() > limits.maxHeadBytes + limits.heldBodyBytes) break;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // The other end closed (or failed): a whole request is still answered.
            return judge(w.buffer) == Read::Ready ? Read::Ready : Read::Gone;
        }
        return judge(w.buffer);
    }

    void watch() {
        std::vector<epoll_event> events(256);
        auto lastSweep = Clock::now();
        for (;;) {
            int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
            std::vector<Handed> handed;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                const auto now = Clock::now();
                for (int i = 0; i < n; ++i) {
                    const int fd = events[static_cast<size_t>(i)].data.fd;
                    if (fd == wake) {
                        std::uint64_t count;
                        while (::read(wake, &count, sizeof count) > 0) {
                        }
                        continue;
                    }
                    auto it = waiting.find(fd);
                    if (it == waiting.end() || it->second.queued) continue;
                    switch (readInto(fd, it->second, now)) {
                        case Read::More: break;
                        case Read::Gone: drop(it); break;
                        case Read::TooLong: {
                            static constexpr std::string_view kTooLong =
                                "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                            ::send(fd, kTooLong.data(), kTooLong.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                            drop(it);
                            break;
                        }
                        case Read::Ready: {
                            ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
                            Waiting w = std::move(it->second);
                            waiting.erase(it);
                            if (auto h = ready(fd, std::move(w))) handed.push_back(std::move(*h));
                            break;
                        }
                    }
                }
                // Requests past their deadline and connections idle too long are closed.
                if (now - lastSweep >= std::chrono::milliseconds(100)) {
                    lastSweep = now;
                    for (auto it = waiting.begin(); it != waiting.end();) {
                        auto next = std::next(it);
                        if (now >= it->second.deadline) drop(it);
                        it = next;
                    }
                }
            }
            for (auto& h : handed) dispatch(std::move(h));
        }
    }

    void dispatch(Handed h) {
        const int fd = h.fd;
        const bool reader = h.reader;
        if (!pool.enqueue([this, h = std::move(h)]() mutable { serve(std::move(h)); })) {
            closeSocket(fd);
            if (reader) readerDone();
        }
    }

    void serve(Handed h) {
        HeldStream stream(h.fd, std::move(h.buffer), h.readDeadline, limits.writeWait);
        bool closed = false;
        // A request that did not come whole by its deadline ends its connection.
        const bool kept = server->handle(stream, closed) && !closed && !stream.expired();
        if (h.reader) readerDone();
        if (kept)
            add(h.fd, stream.leftover());
        else
            closeSocket(h.fd);
    }

    void shutdown() {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            stopping = true;
        }
        std::uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
        if (watcher.joinable()) watcher.join();
        {
            std::lock_guard lock(mutex);
            for (auto& [fd, w] : waiting) closeSocket(fd);
            waiting.clear();
        }
        pool.shutdown();
        ::close(epoll);
        ::close(wake);
    }
};

PageHttpServer::PageHttpServer(PageHttpLimits limits) : impl_(std::make_shared<Impl>(this, limits)) {
    new_task_queue = [] { return new AtOnce; };
}

PageHttpServer::~PageHttpServer() { shutdownConnections(); }

int PageHttpServer::bindTo(const std::string& host, int port) {
    os::listenAlone(*this);
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound > 0) ::listen(svr_sock_, SOMAXCONN);  // a listening socket takes a new queue length
    return bound;
}

void PageHttpServer::shutdownConnections() { impl_->shutdown(); }

size_t PageHttpServer::waitingConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->waiting.size();
}

bool PageHttpServer::process_and_close_socket(socket_t sock) {
    impl_->add(sock, {});
    return true;
}

bool PageHttpServer::handle(httplib::Stream& stream, bool& closed) {
    // Answers go out uncompressed: on loopback the library's brotli costs far more than the bytes it
    // saves (38 ms for a 29 KB script under load, against 2 ms sent as it is).
    return process_request(stream, false, closed, [](httplib::Request& req) { req.headers.erase("Accept-Encoding"); });
}

}  // namespace web
