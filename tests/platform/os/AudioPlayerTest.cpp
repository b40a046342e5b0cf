// The audio player (bytes read at once, its state headless, what an output hears, the end of a
// sound on the main loop) and the random source with a fixed sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/AudioPlayer.h"
#include "platform/os/Paths.h"
#include "platform/os/Random.h"
#include "platform/os/RunLoop.h"

namespace fs = std::filesystem;

namespace {

// Little-endian encoding of the low bytes of v; le(16000, 4), with 16000 being 0x3E80, gives 0x80,
// 0x3E, 0, 0.
std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A RIFF/WAVE file of 16 kHz mono 16-bit samples; extra chunks before "data" when asked.
std::string wave(std::uint32_t samples, bool listChunk = false) {
    // Chunk size 16, format 1 (PCM), one channel, 16000 Hz, byte rate 32000 (16000 × 2), block
    // align 2, 16 bits; so the length is samples / 16000 seconds.
    std::string fmt = "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(16000, 4) + le(32000, 4) + le(2, 2) + le(16, 2);
    // A 3-byte chunk plus one pad byte so the data chunk starts at an even offset; the size field
    // stays 3, so a reader must skip the pad itself.
    std::string list = listChunk ? "LIST" + le(3, 4) + "abc" + std::string(1, '\0') : "";
    std::string data = "data" + le(samples * 2, 4) + std::string(samples * 2, '\x01');
    std::string body = "WAVE" + fmt + list + data;
    // The RIFF size counts every byte after the size field.
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

struct Heard : os::AudioOutput {
    void play(std::uint64_t id, std::shared_ptr<const std::string> bytes) override {
        log.push_back("play " + std::to_string(id));
        last = std::move(bytes);
    }
    void stop(std::uint64_t id) override { log.push_back("stop " + std::to_string(id)); }
    std::vector<std::string> log;
    std::shared_ptr<const std::string> last;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    // Resetting the main loop drops timers left by another test so none fire here.
    void SetUp() override { os::RunLoop::main().reset(true); }
    void TearDown() override {
        // Clearing the output keeps later tests from reaching this test's recorder.
        os::AudioPlayer::setOutput(nullptr);
        os::RunLoop::main().reset(true);
    }
    os::TempDir dir{"qbank-audio-"};
};

TEST_F(AudioPlayerTest, ReadsTheFileAtOnceSoItMayGo) {
    auto file = dir.path() / "temp.wav";
    std::ofstream(file, std::ios::binary) << wave(8000);
    auto player = os::AudioPlayer::withContentsOfFile(file);
    ASSERT_TRUE(player);
    // The file is removed before play, so playing works only from bytes read at creation.
    fs::remove(file);
    EXPECT_TRUE(player->play());
    EXPECT_EQ(player->data(), wave(8000));
    // 8000 samples at 16000 per second is 0.5 s.
    EXPECT_DOUBLE_EQ(player->duration(), 0.5);

    std::string error;
    EXPECT_FALSE(os::AudioPlayer::withContentsOfFile(file, &error)) << "gone";
    EXPECT_NE(error.find("temp.wav"), std::string::npos);
    EXPECT_FALSE(os::AudioPlayer::withContentsOfFile(dir.path())) << "a folder";
    std::ofstream(dir.path() / "empty.wav");
    EXPECT_FALSE(os::AudioPlayer::withContentsOfFile(dir.path() / "empty.wav"));
}

TEST_F(AudioPlayerTest, PlaysUntilStoppedOrUntilTheSoundEnds) {
    auto heard = std::make_shared<Heard>();
    os::AudioPlayer::setOutput(heard);
    auto a = os::AudioPlayer::withData(wave(16000));  // one second
    auto b = os::AudioPlayer::withData("not a wave");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id(), b->id());
    a->play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(*heard->last, wave(16000));
    // 0.9 s is short of the one-second sound; the further 0.2 s passes its end, which the player
    // sees on the main loop.
    os::RunLoop::main().advance(0.9);
    EXPECT_TRUE(a->isPlaying());
    os::RunLoop::main().advance(0.2);
    EXPECT_FALSE(a->isPlaying()) << "its second is over";
    a->stop();  // nothing left to stop

    b->play();
    os::RunLoop::main().advance(60);
    // These bytes give a duration of 0, taken as unknown, so no end is scheduled.
    EXPECT_TRUE(b->isPlaying()) << "no duration known: plays until stopped";
    b->stop();
    EXPECT_FALSE(b->isPlaying());
    b->play();
    std::string ids = std::to_string(b->id());
    b.reset();  // a player that goes stops
    // a's natural end sends no stop to the output; only b's explicit stop and its destruction do.
    std::vector<std::string> want = {"play " + std::to_string(a->id()), "play " + ids, "stop " + ids, "play " + ids,
                                     "stop " + ids};
    EXPECT_EQ(heard->log, want);
}

TEST_F(AudioPlayerTest, WaveDurationReadsTheChunks) {
    struct Case {
        const char* name;
        std::string bytes;
        double seconds;
    };
    // 44 header bytes plus 8000 data bytes is 4000 samples, 0.25 s, although the data size field
    // still says 16000 samples.
    std::string truncated = wave(16000).substr(0, 44 + 8000);
    std::string adpcm = wave(1600);
    // Offset 20 is the format field: 12 bytes of RIFF header and 8 of fmt chunk header come before
    // it.
    adpcm[20] = 2;  // format 2: not PCM
    // The shortened case has 36 bytes, ending right after the fmt chunk (12 + 8 + 16), so no data
    // chunk follows.
    const Case cases[] = {
        {.name = "plain", .bytes = wave(4000), .seconds = 0.25},
        {.name = "a chunk before the data", .bytes = wave(4000, true), .seconds = 0.25},
        {.name = "cut short: what is there", .bytes = truncated, .seconds = 0.25},
        {.name = "not PCM", .bytes = adpcm, .seconds = 0},
        {.name = "not RIFF", .bytes = "RIFX" + wave(10).substr(4), .seconds = 0},
        {.name = "too short", .bytes = "RIFF", .seconds = 0},
        {.name = "no data chunk", .bytes = wave(10).substr(0, 36), .seconds = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(os::waveDuration(c.bytes), c.seconds);
    }
}

TEST(RandomTest, FixedSequenceRepeatsAndEnds) {
    {
        // While fixed is alive, random32 cycles through 7, 1, 99 and repeats; leaving the block
        // ends the sequence.
        os::FixedRandom fixed({7, 1, 99});
        std::vector<std::uint32_t> got;
        for (int i = 0; i < 5; ++i) got.push_back(os::random32());
        EXPECT_EQ(got, (std::vector<std::uint32_t>{7, 1, 99, 7, 1}));
    }
    // The system's generator again: a run of equal numbers would be a fault.
    std::uint32_t first = os::random32();
    bool differs = false;
    for (int i = 0; i < 8; ++i) differs |= os::random32() != first;
    EXPECT_TRUE(differs);
}

}  // namespace
