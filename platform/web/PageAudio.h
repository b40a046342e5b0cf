#pragma once
// The app's sounds in the browser page: the audio output the UI server installs while it runs.
// A sound the app starts while a page is connected is kept in memory (the last few only), served
// by its number at /audio/<id> and announced to the page as the event "audio" {op: "play", id};
// stopping it sends {op: "stop", id}. The page plays it in one hidden <audio> element. Only bytes
// the app handed over are served, and the page names them by number only: no path comes from it.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/os/AudioPlayer.h"

namespace web {

class Channel;

class PageAudio : public os::AudioOutput {
public:
    static constexpr size_t kKept = 4;

    explicit PageAudio(Channel& channel) : channel_(channel) {}

    // Main thread (the players).
    void play(std::uint64_t id, std::shared_ptr<const std::string> bytes) override;
    void stop(std::uint64_t id) override;

    // Any thread (the server's): the bytes of a sound handed over, or null.
    std::shared_ptr<const std::string> sound(std::uint64_t id) const;
    // The id in a path "/audio/<id>" (decimal digits only), else nothing.
    static std::optional<std::uint64_t> idOfPath(const std::string& path);

private:
    Channel& channel_;
    mutable std::mutex mutex_;
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> sounds_;
};

}  // namespace web
