/*
 * Reads a sound's bytes into one shared, read-only buffer and works out its length from a
 * RIFF/WAVE header. It reports play and stop to whichever AudioOutput is installed at that moment.
 * Each player gets a process-wide id from an atomic counter, so an output can tell players apart.
 * play schedules a main-loop timer for the sound's duration that clears the playing state, and
 * stop and the destructor cancel that timer.
 */
#include "platform/os/AudioPlayer.h"

#include <atomic>
#include <cstdio>

#include "platform/os/RunLoop.h"

namespace os {

namespace {

std::shared_ptr<AudioOutput>& currentOutput() {
    static std::shared_ptr<AudioOutput> output;
    return output;
}

// The counter is pre-incremented, so the first id handed out is 1.
std::uint64_t nextId() {
    static std::atomic<std::uint64_t> id{0};
    return ++id;
}

// Little-endian 32-bit read at offset at, and each caller has checked that four bytes exist there.
// For example, the bytes 0x44 0xAC 0x00 0x00 give 44100.
std::uint32_t le32(const std::string& b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

// Walks the chunks after the 12-byte header. A PCM fmt chunk supplies the byte rate at offset 8 of
// its body, and the first data chunk's size divided by that rate is the answer. For example,
// 176400 data bytes at a rate of 176400 give 1.0 second. A data chunk seen before any fmt chunk,
// or a non-PCM format, gives 0.
double waveDuration(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0;
    std::uint32_t byteRate = 0;
    bool pcm = false;
    // Chunks follow one another, each padded to an even size.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        std::uint64_t size = le32(b, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            pcm = (static_cast<unsigned char>(b[body]) | static_cast<unsigned char>(b[body + 1]) << 8) == 1;
            byteRate = le32(b, body + 8);
        } else if (id == "data") {
            if (!pcm || byteRate == 0) return 0;
            // A truncated file counts only the sample bytes it really holds.
            std::uint64_t present = std::min<std::uint64_t>(size, b.size() - body);
            return static_cast<double>(present) / byteRate;
        }
        // Odd-sized chunks carry one pad byte, so a 17-byte chunk moves the walk forward by 8 + 18
        // bytes.
        at = body + size + (size & 1);
    }
    return 0;
}

AudioPlayer::AudioPlayer(std::string bytes)
    : id_(nextId()), bytes_(std::make_shared<const std::string>(std::move(bytes))), duration_(waveDuration(*bytes_)) {}

std::shared_ptr<AudioPlayer> AudioPlayer::withContentsOfFile(const std::filesystem::path& path, std::string* error) {
    // C streams: a read error (a folder, a failing disk) is a result here, never an exception.
    std::string bytes;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (in) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, n);
        // A read that fails partway is treated like an unreadable file, so no partial sound is
        // kept.
        if (std::ferror(in.get())) bytes.clear();
    }
    if (bytes.empty()) {
        if (error) *error = "no sound in " + path.string();
        return nullptr;
    }
    return withData(std::move(bytes));
}

std::shared_ptr<AudioPlayer> AudioPlayer::withData(std::string bytes) {
    if (bytes.empty()) return nullptr;
    return std::make_shared<AudioPlayer>(std::move(bytes));
}

// Only a playing player has a pending timer to cancel or an output entry to stop.
AudioPlayer::~AudioPlayer() {
    if (playing_) {
        RunLoop::main().cancel(endTimer_);
        if (auto out = currentOutput()) out->stop(id_);
    }
}

bool AudioPlayer::play() {
    // The old end timer is cancelled first, so it cannot mark a replay as finished early.
    if (endTimer_) RunLoop::main().cancel(endTimer_);
    playing_ = true;
    if (auto out = currentOutput()) out->play(id_, bytes_);
    endTimer_ = 0;
    // Without a known duration (non-WAVE bytes), the player stays playing until stop is called.
    if (duration_ > 0) {
        std::weak_ptr<AudioPlayer> weak = weak_from_this();
        // The timer holds only a weak pointer, so a player destroyed before the timer fires is
        // left alone. weak_from_this needs the player to be owned by a shared_ptr, and withData
        // makes it so.
        endTimer_ = RunLoop::main().after(duration_, [weak] {
            if (auto self = weak.lock()) {
                self->playing_ = false;
                self->endTimer_ = 0;
            }
        });
    }
    return true;
}

void AudioPlayer::stop() {
    if (!playing_) return;
    playing_ = false;
    if (endTimer_) RunLoop::main().cancel(endTimer_);
    endTimer_ = 0;
    if (auto out = currentOutput()) out->stop(id_);
}

// A new output is told only about later play and stop calls.
void AudioPlayer::setOutput(std::shared_ptr<AudioOutput> output) { currentOutput() = std::move(output); }

std::shared_ptr<AudioOutput> AudioPlayer::output() { return currentOutput(); }

}  // namespace os
