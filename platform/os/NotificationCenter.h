#pragma once
// Named notifications with a sender and a user-info value. Observers run synchronously on the
// thread that posts, in the order they were added; to reach observers on the main thread, post
// from the main queue (dispatch::mainAsync).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/Value.h"

namespace os {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by address only
    Value userInfo;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    struct Token {
        std::uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
        bool operator==(const Token&) const = default;
    };

    static NotificationCenter& defaultCenter();

    // Observes notifications named name (every name when empty) sent by object (any sender
    // when null). owner, when given, lets removeObserver(owner) drop all of its observations.
    Token addObserverForName(const std::string& name, const void* object, Block block, const void* owner = nullptr);
    // After this returns the observation is never called again from this thread; a post
    // already running on another thread may still be inside it.
    void removeObserver(Token token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    void postNotificationName(const std::string& name, const void* object = nullptr, Value userInfo = Value());
    void postNotification(const Notification& notification);

    // Forgets every observer (tests).
    void removeAllObservers();

private:
    struct Entry {
        std::uint64_t id;
        std::string name;
        const void* object;
        const void* owner;
        std::shared_ptr<Block> block;
    };
    bool isLive(std::uint64_t id) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace os
