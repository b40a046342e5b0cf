/*
 * Keeps one page's event stream and its script calls, all guarded by one mutex. Each open bumps a
 * generation number. A stream keeps reading by its generation, so a page that connects later makes
 * the earlier stream's next() return a "bye" and end. wake() is how every change reaches the
 * waiters: the condition variable serves next() and waitCall(), and one eventfd per nextOn()
 * caller serves threads asleep in poll(). A script call is registered by beginCall() before its
 * event is sent, so an early answer is kept until waitCall() collects it.
 */
#include "platform/web/Channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace web {

// The eventfds exist because a thread blocked in poll() never sees the condition variable.
void Channel::wake() {
    cv_.notify_all();
    const std::uint64_t one = 1;
    for (int fd : wakers_) {
        [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);  // a full counter wakes anyway
    }
}

std::uint64_t Channel::open(const std::string& tab) {
    std::lock_guard lock(mutex_);
    // The previous stream's next() now sees another generation and ends with "bye". Events queued
    // for the earlier page are dropped.
    ++generation_;
    tab_ = tab;
    open_ = !shutdown_;
    queue_.clear();
    wake();
    return generation_;
}

void Channel::close(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    // A stream that was already replaced must not close the one that replaced it.
    if (generation != generation_ || !open_) return;
    open_ = false;
    queue_.clear();
    // Script calls waiting for this page get nothing.
    for (auto& [id, answer] : calls_)
        if (!answer) answer = std::string();
    wake();
}

bool Channel::isCurrentTab(const std::string& tab) const {
    std::lock_guard lock(mutex_);
    return open_ && tab == tab_;
}

bool Channel::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void Channel::shutdown() {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    open_ = false;
    queue_.clear();
    for (auto& [id, answer] : calls_)
        if (!answer) answer = std::string();
    wake();
}

void Channel::send(const std::string& event, const std::string& data) {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    std::string text = "event: " + event + "\ndata: " + data + "\n\n";
    // Only a tree at the very end is replaced: in a queue of tree then eval, a new tree is
    // appended.
    if (event == "tree" && !queue_.empty() && queue_.back().event == "tree")
        queue_.back().text = std::move(text);
    else
        queue_.push_back({event, std::move(text)});
    wake();
}

Channel::Next Channel::next(std::uint64_t generation, std::string& out, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return shutdown_ || generation != generation_ || !open_ || !queue_.empty(); };
    // With a zero timeout this is a single check, which is how nextOn() uses it.
    if (!cv_.wait_for(lock, timeout, ready)) return Next::Idle;
    // A closed channel ends with no "bye" at all.
    if (shutdown_ || !open_) return Next::Closed;
    if (generation != generation_) {
        out = "event: bye\ndata: {}\n\n";
        return Next::Closed;
    }
    out = std::move(queue_.front().text);
    queue_.pop_front();
    return Next::Message;
}

Channel::Next Channel::nextOn(std::uint64_t generation, std::string& out, int socket) {
    // If no eventfd can be made, this falls back to one-second waits that cannot notice a hang-up.
    int waker = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (waker < 0) return next(generation, out, std::chrono::seconds(1));
    {
        std::lock_guard lock(mutex_);
        wakers_.push_back(waker);
    }
    Next r;
    for (;;) {
        // The waker is registered before this check, so a message queued between the check and
        // poll() leaves the eventfd readable and no wakeup is lost.
        r = next(generation, out, std::chrono::milliseconds(0));
        if (r != Next::Idle) break;
        // Asked for is only the peer's hang-up, never its bytes: a page sends nothing on its stream.
        pollfd fds[2] = {{socket, POLLRDHUP, 0}, {waker, POLLIN, 0}};
        // A poll() failure other than EINTR leaves the loop with Idle.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
            r = Next::HungUp;
            break;
        }
        std::uint64_t count;
        // Draining the counter lets the next poll() sleep again.
        [[maybe_unused]] auto n = ::read(waker, &count, sizeof count);
    }
    {
        std::lock_guard lock(mutex_);
        // The waker is removed under the mutex before it is closed, so wake() never writes to a
        // closed descriptor.
        std::erase(wakers_, waker);
    }
    ::close(waker);
    return r;
}

std::uint64_t Channel::beginCall() {
    std::lock_guard lock(mutex_);
    auto id = nextCall_++;
    calls_[id] = std::nullopt;
    return id;
}

std::string Channel::waitCall(std::uint64_t id, double timeout) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::duration<double>(timeout), [&] {
        auto it = calls_.find(id);
        return it == calls_.end() || it->second.has_value() || shutdown_ || !open_;
    });
    auto it = calls_.find(id);
    std::string result = it != calls_.end() && it->second ? *it->second : std::string();
    // The call is removed in every outcome, so a late answerCall() finds nothing.
    calls_.erase(id);
    return result;
}

void Channel::answerCall(std::uint64_t id, std::string result) {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(id);
    // An unknown id or a second answer is ignored: the first answer wins.
    if (it == calls_.end() || it->second) return;
    it->second = std::move(result);
    wake();
}

}  // namespace web
