#pragma once
// The line to the one page that draws the app: events for it wait in a queue that the server's
// stream thread sends, and script calls wait here for the page's answers. One stream at a time:
// a page that connects ends the stream before, which is told "bye". Only the input of the tab
// whose stream is open counts. Any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace web {

class Channel {
public:
    // A tab's page connected: its stream's generation.
    std::uint64_t open(const std::string& tab = "");
    // Whether tab is the tab of the open stream.
    bool isCurrentTab(const std::string& tab) const;
    // Its stream ended.
    void close(std::uint64_t generation);
    bool isOpen() const;
    // Ends every stream and script call for good (the server stops).
    void shutdown();

    // Queues an event for the open page; dropped when none is open. A tree replaces a tree still
    // waiting at the end of the queue: each is whole.
    void send(const std::string& event, const std::string& data);

    enum class Next { Message, Idle, Closed, HungUp };
    // The stream of a generation: the next message as SSE text, waiting up to timeout.
    Next next(std::uint64_t generation, std::string& out, std::chrono::milliseconds timeout);
    // The same on the stream's own socket, asleep until a message comes, the stream is replaced
    // or ended (Closed), or the page's end of the socket goes (HungUp): the page is noticed
    // leaving without writing to it now and then.
    Next nextOn(std::uint64_t generation, std::string& out, int socket);

    // Script calls: a call's id, the page's answer (empty after timeout seconds, or when the page
    // goes), and the answer arriving.
    std::uint64_t beginCall();
    std::string waitCall(std::uint64_t id, double timeout);
    void answerCall(std::uint64_t id, std::string result);

private:
    struct Item {
        std::string event, text;
    };
    // With the mutex held: whoever waits for the channel looks again.
    void wake();
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> wakers_;  // an eventfd for each stream waiting in nextOn
    std::deque<Item> queue_;
    std::uint64_t generation_ = 0;
    std::string tab_;
    bool open_ = false, shutdown_ = false;
    std::uint64_t nextCall_ = 1;
    std::map<std::uint64_t, std::optional<std::string>> calls_;
};

}  // namespace web
