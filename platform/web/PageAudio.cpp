/*
 * Keeps the bytes of the last kKept sounds under the mutex so the server thread can fetch them by
 * id, and tells an open channel's page to play or stop each id. Nothing is kept or sent while no
 * page is connected. idOfPath turns a request path into the id that sound() looks up.
 */
#include "platform/web/PageAudio.h"

#include "platform/os/Value.h"
#include "platform/web/Channel.h"

namespace web {

void PageAudio::play(std::uint64_t id, std::shared_ptr<const std::string> bytes) {
    if (!channel_.isOpen() || !bytes) return;  // headless: nothing is kept
    {
        std::lock_guard lock(mutex_);
        sounds_.emplace_back(id, std::move(bytes));
        while (sounds_.size() > kKept) sounds_.pop_front();
    }
    channel_.send("audio", os::Value::object({{"op", "play"}, {"id", id}}).toJson());
}

void PageAudio::stop(std::uint64_t id) {
    if (channel_.isOpen()) channel_.send("audio", os::Value::object({{"op", "stop"}, {"id", id}}).toJson());
}

std::shared_ptr<const std::string> PageAudio::sound(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [kept, bytes] : sounds_)
        if (kept == id) return bytes;
    return nullptr;
}

std::optional<std::uint64_t> PageAudio::idOfPath(const std::string& path) {
    static const std::string kPrefix = "/audio/";
    if (path.rfind(kPrefix, 0) != 0) return std::nullopt;
    std::string digits = path.substr(kPrefix.size());
    // At most 19 digits stays below 2^64, so the sum cannot overflow: "/audio/42" gives 42, while
    // "/audio/" gives nothing.
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    std::uint64_t id = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return id;
}

}  // namespace web
