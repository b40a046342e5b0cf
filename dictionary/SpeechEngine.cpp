#include "dictionary/SpeechEngine.h"

#include <flite/flite.h>

#include <filesystem>
#include <memory>

#include "platform/os/Log.h"
#include "platform/os/Paths.h"

// The voice's library ships no header declaring it.
extern "C" cst_voice* register_cmu_us_slt(const char* voxdir);

namespace {

cst_voice* gVoice = nullptr;  // the process-wide voice, never freed

struct WaveDeleter {
    void operator()(cst_wave* w) const { delete_wave(w); }
};
using Wave = std::unique_ptr<cst_wave, WaveDeleter>;

}  // namespace

SpeechEngine::SpeechEngine() {
    flite_init();
    selectVoice(kVoice);
}

SpeechEngine::~SpeechEngine() = default;

void SpeechEngine::selectVoice(const std::string& name) {
    if (name != kVoice) return;
    static cst_voice* slt = register_cmu_us_slt(nullptr);
    gVoice = slt;
}

void SpeechEngine::setProsody(float pitch, float variance, float speed) {
    if (!gVoice) return;
    feat_set_float(gVoice->features, "int_f0_target_mean", pitch);
    feat_set_float(gVoice->features, "int_f0_target_stddev", variance);
    feat_set_float(gVoice->features, "duration_stretch", speed);
}

std::string SpeechEngine::synthesisText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += c == 0 ? ' ' : static_cast<char>(c);
            continue;
        }
        // One space for the whole character: skip its continuation bytes.
        out += ' ';
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

void SpeechEngine::speak(const std::string& text) {
    if (!gVoice) return;
    Wave wave(flite_text_to_wave(synthesisText(text).c_str(), gVoice));
    if (!wave) {
        os::log::warning("dictionary: speech: no sound for the text");
        return;
    }
    auto file = os::Paths::documents() / kTempFile;
    bool saved = cst_wave_save_riff(wave.get(), file.c_str()) == CST_OK_FORMAT;
    if (player_) player_->stop();
    player_.reset();
    std::string error;
    if (saved) player_ = os::AudioPlayer::withContentsOfFile(file, &error);
    else error = "cannot write " + file.string();
    if (player_) player_->play();
    else os::log::warning("dictionary: speech: " + error);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
}
