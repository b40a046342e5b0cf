/*
 * Keeps the observations in one vector guarded by a mutex, with ids counted from 1 so that 0 is
 * the empty token. A post copies the matching blocks under the lock and calls them without it.
 * Removal moves the entries out under the lock, so their blocks are destroyed after it is
 * released.
 */
#include "platform/os/NotificationCenter.h"

#include <algorithm>
#include <memory>

namespace os {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Allocated once and never deleted, so it stays usable while static objects are destroyed at
    // exit.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserverForName(const std::string& name, const void* object, Block block,
                                                                 const void* owner) {
    // An empty block registers nothing and gets the zero token, which tests false.
    if (!block) return {};
    std::lock_guard lock(mutex_);
    std::uint64_t id = nextId_++;
    // The block is held by a shared_ptr, so a post's snapshot keeps it alive even if it is removed
    // meanwhile.
    entries_.push_back({id, name, object, owner, std::make_shared<Block>(std::move(block))});
    return {id};
}

void NotificationCenter::removeObserver(Token token) {
    std::vector<Entry> dead;  // blocks die outside the lock: their captures may use the centre
    {
        std::lock_guard lock(mutex_);
        // stable_partition keeps the remaining entries in their order, which is the order
        // observers are called in.
        auto it = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id != token.id; });
        std::move(it, entries_.end(), std::back_inserter(dead));
        entries_.erase(it, entries_.end());
    }
}

void NotificationCenter::removeObserver(const void* owner) {
    // A null owner would match every observation added without one, so it removes nothing.
    if (!owner) return;
    std::vector<Entry> dead;
    {
        std::lock_guard lock(mutex_);
        auto it = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner != owner; });
        std::move(it, entries_.end(), std::back_inserter(dead));
        entries_.erase(it, entries_.end());
    }
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    if (!owner) return;
    std::vector<Entry> dead;
    {
        std::lock_guard lock(mutex_);
        auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.owner != owner || e.name != name; });
        std::move(it, entries_.end(), std::back_inserter(dead));
        entries_.erase(it, entries_.end());
    }
}

void NotificationCenter::removeAllObservers() {
    std::vector<Entry> dead;
    {
        std::lock_guard lock(mutex_);
        dead.swap(entries_);
    }
}

bool NotificationCenter::isLive(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::postNotificationName(const std::string& name, const void* object, Value userInfo) {
    postNotification(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::postNotification(const Notification& n) {
    // A snapshot, so that observers may add or remove observations while the post runs.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Block>>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if ((e.name.empty() || e.name == n.name) && (!e.object || e.object == n.object))
                matching.emplace_back(e.id, e.block);
    }
    for (auto& [id, block] : matching)
        if (isLive(id)) (*block)(n);
}

}  // namespace os
