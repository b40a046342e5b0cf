#pragma once
// The speech of a word: Flite with the voice "cmu_us_slt" synthesises the text into
// "<Documents>/temp.wav", an audio player made from that file starts playing it, and the file is
// removed at once (the player has read it). A new speech stops the one before. Nothing is reported
// when synthesis, the file or the player fails: the user hears nothing, and a log line says why.
// The voice is one per process, shared by every engine; each speech sets its prosody first. Main
// thread only; synthesis blocks it for the length of one word.
#include <memory>
#include <string>

#include "platform/os/AudioPlayer.h"

class SpeechEngine {
public:
    static constexpr const char* kVoice = "cmu_us_slt";
    static constexpr const char* kTempFile = "temp.wav";

    // Initialises Flite and selects kVoice.
    SpeechEngine();
    ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Only kVoice is known (registered on the first call in the process); other names are ignored.
    void selectVoice(const std::string& name);
    // The voice's mean pitch (Hz), its variation and the stretch of durations (above 1 is slower).
    void setProsody(float pitch, float variance, float speed);
    void speak(const std::string& text);

    // The player of the last word spoken; null before the first or after a failed speech.
    const std::shared_ptr<os::AudioPlayer>& audioPlayer() const { return player_; }

    // The text as the synthesiser gets it: ASCII as it is, every other character a space.
    static std::string synthesisText(const std::string& text);

private:
    std::shared_ptr<os::AudioPlayer> player_;
};
