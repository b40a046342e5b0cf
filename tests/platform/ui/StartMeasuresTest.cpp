// What one start measured, kept for the next: each start runs in a child process of its own, as
// the app's starts do, over a bundle of its own whose font files the test can change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/StartGate.h"
#include "platform/ui/Font.h"
#include "platform/ui/StartMeasures.h"
#include "platform/ui/TextLayout.h"

namespace fs = std::filesystem;
using ui::FileIdentity;
using ui::Font;
using ui::StartMeasures;
using ui::TextMeasure;

namespace {

bool engineLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libharfbuzz") != std::string::npos) return true;
    return false;
}

template <class F>
bool eventually(F done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Start {
    bool engineBeforeOpen = true;  // the text engine was loaded before the first screen was out
    bool fileWritten = false;
    bool engineAfterOpen = false;  // loaded in the background once it was
    std::string measured;          // every line and width, every metric, exactly
};

class StartMeasuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qbank-start-measures-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bundle" / "fonts");
        for (const Font& f : {Font::systemFontOfSize(10), Font::phoneticFontOfSize(10), Font::fontWithName("Charis-Bold", 10)})
            fs::copy_file(f.fileInfo().path, dir / "bundle" / "fonts" / f.fileInfo().path.filename(),
                          fs::copy_options::overwrite_existing);
        file = dir / "start-measures";
    }
    void TearDown() override { fs::remove_all(dir); }

    // One start in a child process: measures texts in the usual fonts before its first screen is
    // out, then opens the gate and waits for what follows it.
    Start start(const std::vector<std::string>& texts) {
        int out[2];
        if (::pipe(out) != 0) return {};
        pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            os::Bundle::setResourcePath(dir / "bundle");
            os::startGate::hold();
            const auto before = FileIdentity::of(file);
            TextMeasure::keepStartMeasurements(file);
            std::ostringstream m;
            char number[64];
            auto put = [&](double v) {
                std::snprintf(number, sizeof number, " %a", v);
                m << number;
            };
            for (const Font& font :
                 {Font::systemFontOfSize(14), Font::boldSystemFontOfSize(17), Font::phoneticFontOfSize(16)}) {
                put(font.lineHeight());
                put(font.ascender());
                put(font.descender());
                for (const auto& text : texts) {
                    auto layout = TextMeasure::layout(text, font, 120, TextMeasure::kUnlimited, 2,
                                                      ui::LineBreakMode::TruncateTail);
                    for (const auto& line : layout.lines) {
                        m << " [" << line.text << "]";
                        put(line.width);
                    }
                    put(TextMeasure::lineWidth(text, font));
                }
                m << "\n";
            }
            const bool engineBefore = engineLoaded();
            os::startGate::release();
            // The start's measures are written, when anything was measured anew, before the
            // engine loads in the background.
            const bool written = engineBefore ? eventually([&] { return FileIdentity::of(file) != before; })
                                              : (eventually(engineLoaded) && FileIdentity::of(file) != before);
            const std::string report = std::to_string(engineBefore) + std::to_string(written) + std::to_string(engineLoaded()) +
                                       "\n" + m.str();
            (void)!::write(out[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(out[1]);
        std::string report;
        char buf[4096];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        Start s;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.size() < 4) {
            ADD_FAILURE() << "the start did not finish: " << report;
            return s;
        }
        s.engineBeforeOpen = report[0] == '1';
        s.fileWritten = report[1] == '1';
        s.engineAfterOpen = report[2] == '1';
        s.measured = report.substr(4);
        return s;
    }

    fs::path dir, file;
};

const std::vector<std::string> kTexts = {"选择考试", "The quick brown fox jumps over the lazy dog", "［ˈhɒspɪtl］ 医院",
                                         "取消"};

TEST_F(StartMeasuresTest, TheNextStartMeasuresTheSameWithoutLoadingTheEngine) {
    const Start first = start(kTexts);
    EXPECT_TRUE(first.engineBeforeOpen);
    EXPECT_TRUE(first.fileWritten);
    ASSERT_FALSE(first.measured.empty());

    const Start next = start(kTexts);
    EXPECT_FALSE(next.engineBeforeOpen);
    EXPECT_FALSE(next.fileWritten);  // nothing new to keep
    EXPECT_TRUE(next.engineAfterOpen);
    EXPECT_EQ(next.measured, first.measured);

    // A text the last start did not measure: the engine, and the file holds it for the next.
    std::vector<std::string> more = kTexts;
    more.push_back("下一题");
    const Start grown = start(more);
    EXPECT_TRUE(grown.engineBeforeOpen);
    EXPECT_TRUE(grown.fileWritten);
    const Start again = start(more);
    EXPECT_FALSE(again.engineBeforeOpen);
    EXPECT_EQ(again.measured, grown.measured);
}

TEST_F(StartMeasuresTest, AChangedFontOrADamagedFileIsMeasuredAnew) {
    const Start first = start(kTexts);
    ASSERT_TRUE(first.fileWritten);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the fallback font's file rewritten",
         [&] {
             const fs::path font = dir / "bundle" / "fonts" / "CharisSIL-Regular.ttf";
             auto bytes = os::readWholeFile(font);
             fs::remove(font);
             std::ofstream(font, std::ios::binary) << *bytes;
         }},
        {"the file cut short", [&] { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"the file emptied", [&] { fs::resize_file(file, 0); }},
        {"the file gone", [&] { fs::remove(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const Start anew = start(kTexts);
        EXPECT_TRUE(anew.engineBeforeOpen);
        EXPECT_TRUE(anew.fileWritten);
        EXPECT_EQ(anew.measured, first.measured);
        EXPECT_FALSE(start(kTexts).engineBeforeOpen);  // and kept again
    }
}

StartMeasures sample(const fs::path& font) {
    StartMeasures m;
    m.program = FileIdentity{1, 2, 3, 4, 5};
    m.engine = font.string();
    m.engineFile = *FileIdentity::of(font);
    m.faces = {{font.string(), 0, *FileIdentity::of(font), ui::FaceMetrics{2048, 1900, -480, 2400}},
               {font.string(), 1, *FileIdentity::of(font), std::nullopt}};
    m.texts = {{0, 1, true, 14.5, "选择 a", {14.5, 14.5, 3.25, 7}}, {1, 0, false, 16, "", {}}};
    return m;
}

TEST_F(StartMeasuresTest, TheFileIsReadWholeOrNotAtAll) {
    const fs::path font = dir / "bundle" / "fonts" / "CharisSIL-Regular.ttf";
    const StartMeasures m = sample(font);
    const std::string bytes = m.bytes();
    auto back = StartMeasures::read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes(), bytes);
    EXPECT_EQ(back->texts[0].advances, m.texts[0].advances);
    EXPECT_EQ(back->faces[0].metrics, m.faces[0].metrics);
    EXPECT_FALSE(back->faces[1].metrics);

    // Every shorter file, and one longer, is refused.
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(StartMeasures::read(bytes.substr(0, n))) << n;
    EXPECT_FALSE(StartMeasures::read(bytes + '\0'));

    StartMeasures outOfBounds = m;
    outOfBounds.texts[1].fallback = 2;
    EXPECT_FALSE(StartMeasures::read(outOfBounds.bytes()));
    // A count larger than the file could hold is refused before anything is made of it.
    std::string huge = StartMeasures{}.bytes();
    huge.replace(huge.size() - 4, 4, std::string(4, '\xff'));
    EXPECT_FALSE(StartMeasures::read(huge));

    // Measured by this program, engine and fonts: only then does it hold.
    EXPECT_TRUE(back->stillHolds(m.program));
    EXPECT_FALSE(back->stillHolds(FileIdentity{1, 2, 3, 4, 6}));
    auto moved = *back;
    moved.engine = (dir / "nowhere.so").string();
    EXPECT_FALSE(moved.stillHolds(m.program));
    std::ofstream(font, std::ios::app) << "x";
    EXPECT_FALSE(back->stillHolds(m.program));
}

}  // namespace
