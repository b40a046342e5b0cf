// Speech: Flite's wave reaches the player and its file goes at once; the screens' speeds and
// their sentence for an empty headword; one sound at a time; a failed speech leaves nothing.
#include "dictionary/LearnWordViewController.h"
#include "dictionary/SpeechEngine.h"
#include "dictionary/WordMemoryViewController.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace {

// These tests check SpeechEngine alone and through the learning and drill screens. speak turns
// text into a WAV, hands the bytes to an os::AudioPlayer that audioPlayer() returns, and the
// temporary file at tempWav() must be gone by the time speak returns. audioPlayer() is empty
// before the first speech and after a failed one. Heard is installed with AudioPlayer::setOutput
// and logs each play and stop by player id, which lets a test check their order. TearDown clears
// the output so no later test inherits a Heard.
struct Heard : os::AudioOutput {
    void play(std::uint64_t id, std::shared_ptr<const std::string>) override { log.push_back("play " + std::to_string(id)); }
    void stop(std::uint64_t id) override { log.push_back("stop " + std::to_string(id)); }
    std::vector<std::string> log;
};

class SpeechTest : public DictionaryFixture {
protected:
    void TearDown() override {
        os::AudioPlayer::setOutput(nullptr);
        DictionaryFixture::TearDown();
    }
    static std::filesystem::path tempWav() { return os::Paths::documents() / SpeechEngine::kTempFile; }
};

TEST_F(SpeechTest, AWaveWithSamplesReachesThePlayerAndTheFileGoes) {
    SpeechEngine engine;
    EXPECT_FALSE(engine.audioPlayer());
    engine.setProsody(125, 11, 0.8f);
    engine.speak("examination");
    auto player = engine.audioPlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isPlaying());
    const std::string& bytes = player->data();
    // 44 bytes is a canonical WAV header. "RIFF" at offset 0 and "WAVE" at offset 8 are its fixed
    // tags, so anything longer must carry samples.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    EXPECT_GT(player->duration(), 0.3) << "a word's worth of samples";
    EXPECT_FALSE(std::filesystem::exists(tempWav()));
}

TEST_F(SpeechTest, CharactersOutsideAsciiBecomeSpaces) {
    struct Case {
        const char* text;
        const char* spoken;
    };
    for (auto c :
         {Case{"apple", "apple"}, Case{"café", "caf "}, Case{"中文 ok", "   ok"}, Case{"ˈæpl", "  pl"}, Case{"a\xff", "a "}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SpeechEngine::synthesisText(c.text), c.spoken);
    }
    EXPECT_EQ(SpeechEngine::synthesisText(std::string("a\0b", 3)), "a b");
}

TEST_F(SpeechTest, ASecondSpeechStopsTheFirst) {
    auto heard = std::make_shared<Heard>();
    os::AudioPlayer::setOutput(heard);
    SpeechEngine engine;
    engine.speak("first");
    auto first = engine.audioPlayer();
    engine.speak("second");
    auto second = engine.audioPlayer();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    // The first player is stopped before the second starts playing, so the log holds exactly this
    // sequence of three entries.
    std::vector<std::string> want = {"play " + std::to_string(first->id()), "stop " + std::to_string(first->id()),
                                     "play " + std::to_string(second->id())};
    EXPECT_EQ(heard->log, want);
}

TEST_F(SpeechTest, AFailedSpeechLeavesNoFileAndIsLogged) {
    SpeechEngine engine;
    engine.speak("before");
    auto before = engine.audioPlayer();
    ASSERT_TRUE(before);
    // No folder to write in: Documents is a file.
    auto docs = os::Paths::documents();
    std::filesystem::remove_all(docs);
    // Documents is turned into a file so that writing the WAV fails. It is restored below before
    // the second case.
    std::ofstream(docs) << "a file";
    {
        os::log::Capture log;
        engine.speak("word");
        EXPECT_EQ(log.count("dictionary: speech"), 1u);
    }
    EXPECT_FALSE(engine.audioPlayer()) << "nothing heard";
    // A failed speech still stops the sound that was already playing.
    EXPECT_FALSE(before->isPlaying());
    std::filesystem::remove(docs);
    std::filesystem::create_directories(docs);
    EXPECT_FALSE(std::filesystem::exists(tempWav()));

    // A temp.wav the app did not make (a folder) stays.
    std::filesystem::create_directory(tempWav());
    engine.speak("word");
    EXPECT_FALSE(engine.audioPlayer());
    EXPECT_TRUE(std::filesystem::is_directory(tempWav()));
}

TEST_F(SpeechTest, TheDrillSpeaksSlowerAndAnEmptyHeadwordSpeaksTheSentence) {
    writeWords({{.WordId = "1", .Word = "examination", .Grade = "11"}, {.WordId = "2", .Word = "", .Grade = "11"}});
    auto home = openHome();

    ui::Button listButton;
    listButton.setTag(1);
    home->goToLearnWord(listButton);
    ui::testing::settle();
    auto learn = top<LearnWordViewController>();
    ASSERT_TRUE(learn);
    learn->readWord();
    ASSERT_TRUE(learn->fliteEngineForTesting()->audioPlayer());
    double learnSeconds = learn->fliteEngineForTesting()->audioPlayer()->duration();
    ui::testing::tap(*learn->btn_nextForTesting());
    learn->readWord();
    double emptyWord = learn->fliteEngineForTesting()->audioPlayer()->duration();
    back();

    // Tag 5 opens the drill from the same home screen, after back() has left the learning screen.
    listButton.setTag(5);
    home->goToLearnWord(listButton);
    ui::testing::settle();
    auto drill = top<WordMemoryViewController>();
    ASSERT_TRUE(drill);
    // Before the first step the drill speaks the first word of its order.
    while (drill->courseArrForTesting().front()->headword() != "examination") {
        ui::Button scope;
        scope.setTag(1);
        drill->memoryScope(scope);
    }
    drill->readWord();
    ASSERT_TRUE(drill->fliteEngineForTesting()->audioPlayer());
    EXPECT_GT(drill->fliteEngineForTesting()->audioPlayer()->duration(), learnSeconds * 1.3) << "speed 1.2 against 0.8";

    SpeechEngine engine;
    // These are the learning screen's own settings, so this speech of kEmptyHeadword must last
    // exactly as long as the empty-word speech heard there.
    engine.setProsody(125, 11, 0.8f);
    engine.speak(LearnWordViewController::kEmptyHeadword);
    // Flite's samples vary from run to run; their number does not.
    EXPECT_DOUBLE_EQ(emptyWord, engine.audioPlayer()->duration());
    EXPECT_GT(emptyWord, 2.0) << "the whole sentence";
}

}  // namespace
