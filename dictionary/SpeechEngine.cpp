#include "dictionary/SpeechEngine.h"

#include <flite/flite.h>

#include <filesystem>
#include <memory>

#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/SharedLibrary.h"

namespace {

// Flite and its voice are loaded when the first engine is made, not with the program: the voice's
// library alone holds more relocations than everything else the app links, and most runs never
// speak. What is used of them, resolved once.
struct Flite {
    decltype(&flite_init) init = nullptr;
    cst_voice* (*registerVoice)(const char* voxdir) = nullptr;  // the voice's library ships no header
    decltype(&flite_text_to_wave) textToWave = nullptr;
    decltype(&delete_wave) deleteWave = nullptr;
    decltype(&cst_wave_save_riff) saveRiff = nullptr;
    decltype(&feat_set_float) setFloat = nullptr;
    cst_voice* voice = nullptr;  // the process-wide voice, never freed
};

// Null when the libraries or one of their functions are missing (logged once).
const Flite* flite() {
    static const Flite* loaded = []() -> const Flite* {
        // The voice's library names Flite's own, which come with it.
        std::string why;
        auto lib = os::SharedLibrary::open("libflite_cmu_us_slt.so.1", &why);
        if (!lib) {
            os::log::warning("dictionary: speech: no Flite voice (" + why + ")");
            return nullptr;
        }
        static Flite f;
        auto find = [&](auto& fn, const char* name) { return lib->find(fn, name); };
        if (!find(f.init, "flite_init") || !find(f.registerVoice, "register_cmu_us_slt") ||
            !find(f.textToWave, "flite_text_to_wave") || !find(f.deleteWave, "delete_wave") ||
            !find(f.saveRiff, "cst_wave_save_riff") || !find(f.setFloat, "feat_set_float")) {
            os::log::warning("dictionary: speech: the Flite libraries lack a function");
            return nullptr;
        }
        f.init();
        return &f;
    }();
    return loaded;
}

cst_voice* gVoice = nullptr;  // the selected voice

struct WaveDeleter {
    void operator()(cst_wave* w) const { flite()->deleteWave(w); }
};
using Wave = std::unique_ptr<cst_wave, WaveDeleter>;

}  // namespace

SpeechEngine::SpeechEngine() { selectVoice(kVoice); }

SpeechEngine::~SpeechEngine() = default;

void SpeechEngine::selectVoice(const std::string& name) {
    if (name != kVoice) return;
    auto* f = flite();
    if (!f) return;
    static cst_voice* slt = f->registerVoice(nullptr);
    gVoice = slt;
}

void SpeechEngine::setProsody(float pitch, float variance, float speed) {
    if (!gVoice) return;
    auto* f = flite();
    f->setFloat(gVoice->features, "int_f0_target_mean", pitch);
    f->setFloat(gVoice->features, "int_f0_target_stddev", variance);
    f->setFloat(gVoice->features, "duration_stretch", speed);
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
    Wave wave(flite()->textToWave(synthesisText(text).c_str(), gVoice));
    if (!wave) {
        os::log::warning("dictionary: speech: no sound for the text");
        return;
    }
    auto file = os::Paths::documents() / kTempFile;
    bool saved = flite()->saveRiff(wave.get(), file.c_str()) == CST_OK_FORMAT;
    if (player_) player_->stop();
    player_.reset();
    std::string error;
    if (saved)
        player_ = os::AudioPlayer::withContentsOfFile(file, &error);
    else
        error = "cannot write " + file.string();
    if (player_)
        player_->play();
    else
        os::log::warning("dictionary: speech: " + error);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
}
