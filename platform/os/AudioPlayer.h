#pragma once
// A sound to play. Its bytes are read when it is made, so its file may be removed at once. It is
// heard through the audio output of the moment: the browser renderer installs one while it runs;
// headless there is none, and a player only keeps its bytes and its state (tests read them).
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace os {

// Where players go: told when one starts and when it stops. The bytes of an id never change.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(std::uint64_t id, std::shared_ptr<const std::string> bytes) = 0;
    virtual void stop(std::uint64_t id) = 0;
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // Nothing (with error) when the file cannot be read or is empty.
    static std::shared_ptr<AudioPlayer> withContentsOfFile(const std::filesystem::path& path, std::string* error = nullptr);
    // Nothing for no bytes.
    static std::shared_ptr<AudioPlayer> withData(std::string bytes);
    ~AudioPlayer();  // a player that goes stops

    // Starts from the beginning (again, when it played before). Headless, playing is only a
    // state; always true.
    bool play();
    void stop();
    // From play until stop, or until the sound's duration has passed on the main loop.
    bool isPlaying() const { return playing_; }

    std::uint64_t id() const { return id_; }
    const std::string& data() const { return *bytes_; }
    // Seconds of sound of a RIFF/WAVE file with PCM samples; 0 for anything else.
    double duration() const { return duration_; }

    static void setOutput(std::shared_ptr<AudioOutput> output);
    static std::shared_ptr<AudioOutput> output();

    explicit AudioPlayer(std::string bytes);  // use the factories

private:
    std::uint64_t id_;
    std::shared_ptr<const std::string> bytes_;
    double duration_ = 0;
    bool playing_ = false;
    std::uint64_t endTimer_ = 0;
};

// Seconds of sound in RIFF/WAVE bytes (PCM: the data chunk's size over the byte rate); 0 when the
// bytes are no such file.
double waveDuration(const std::string& bytes);

}  // namespace os
