/*
 * Checks the text measurer against the fonts it loads. TextMeasure::layout breaks a string into
 * lines no wider than a given width, and sizeWithFont and lineWidth measure it. Font supplies the
 * metrics and the file bytes that all three depend on. The tests cover wrapping and the rules for
 * where breaks fall, growth with font size, height and line limits, and the phonetic face. They
 * also cover the shared reading of font files, each face's own metrics, and a bundle whose font
 * file holds no font, which must raise instead of measuring.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/os/Bundle.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"

using ui::Font;
using ui::TextMeasure;

// Three scripts, each long enough at its width to need several lines; every line must fit that
// width and hold something.
TEST(TextLayoutTest, WrapsChineseAndLatinWithinTheWidth) {
    struct Case {
        const char* name;
        std::string text;
        double width;
    };
    const Case cases[] = {
        {"chinese", "温馨提示：您可以输入一个词或用空格隔开的多个词进行模糊搜索", 150},
        {"latin", "The quick brown fox jumps over the lazy dog again and again", 120},
        {"mixed", "答案：the answer is B because 医院 临床 are both words", 140},
    };
    Font font = Font::systemFontOfSize(14);
    for (const auto& c : cases) {
        auto l = TextMeasure::layout(c.text, font, c.width);
        EXPECT_GT(l.lines.size(), 1u) << c.name;
        std::string joined;
        for (auto& line : l.lines) {
            EXPECT_LE(line.width, c.width + 1e-6) << c.name << ": " << line.text;
            EXPECT_FALSE(line.text.empty()) << c.name;
            joined += line.text;
        }
        // The height is the line count times the line height, rounded up to a whole point;
        // subtracting 1e-9 keeps a product that floating point puts a hair above a whole number
        // from rounding up one point too many.
        EXPECT_DOUBLE_EQ(l.size.height, std::ceil(l.lines.size() * l.lineHeight - 1e-9)) << c.name;
        // Nothing is lost but the blanks at the breaks.
        std::string squeezed;
        // Blanks at the breaks may be dropped, so both sides are compared with every space
        // removed; any other byte lost or doubled still fails.
        for (char ch : c.text)
            if (ch != ' ') squeezed += ch;
        std::string joinedSqueezed;
        for (char ch : joined)
            if (ch != ' ') joinedSqueezed += ch;
        EXPECT_EQ(joinedSqueezed, squeezed) << c.name;
    }
}

TEST(TextLayoutTest, LatinBreaksBetweenWordsChineseBetweenCharacters) {
    Font font = Font::systemFontOfSize(14);
    // The width is that of "alpha beta gam", so "gamma" cannot end the first line and the break
    // must fall before the word, not inside it.
    auto latin = TextMeasure::layout("alpha beta gamma delta", font, TextMeasure::lineWidth("alpha beta gam", font));
    ASSERT_GE(latin.lines.size(), 2u);
    EXPECT_EQ(latin.lines[0].text, "alpha beta");
    EXPECT_EQ(latin.lines[1].text.rfind("gamma", 0), 0u);

    double twoChars = TextMeasure::lineWidth("医院", font);
    // One point more than two characters' width leaves room for exactly two, so six characters
    // make three lines of two.
    auto cjk = TextMeasure::layout("医院临床护理", font, twoChars + 1);
    ASSERT_EQ(cjk.lines.size(), 3u);
    EXPECT_EQ(cjk.lines[0].text, "医院");
    EXPECT_EQ(cjk.lines[2].text, "护理");
    // A closing mark never starts a line: it goes with the character before it.
    auto punct = TextMeasure::layout("医院，临床", font, twoChars + 1);
    // rfind with position 0 only asks whether the line starts with the full-width comma.
    for (auto& line : punct.lines) EXPECT_NE(line.text.rfind("，", 0), 0u) << line.text;
}

TEST(TextLayoutTest, GrowsWithTheFontSize) {
    const std::string text = "请输入您要跳转的页码 and a few English words";
    double previousWidth = 0, previousHeight = 0, previousLines = 0;
    // Each larger size must widen the single line and raise the wrapped height, and at the fixed
    // 200-point width it may never need fewer lines.
    for (double size : {12.0, 14.0, 17.0, 20.0}) {
        Font font = Font::systemFontOfSize(size);
        auto one = TextMeasure::sizeWithFont(text, font);
        auto wrapped = TextMeasure::layout(text, font, 200);
        EXPECT_GT(one.width, previousWidth) << size;
        EXPECT_GT(wrapped.size.height, previousHeight) << size;
        EXPECT_GE(wrapped.lines.size(), previousLines) << size;
        previousWidth = one.width;
        previousHeight = wrapped.size.height;
        previousLines = static_cast<double>(wrapped.lines.size());
    }
    // Bold text is wider than regular text of the same size.
    EXPECT_GT(TextMeasure::lineWidth("Bold words", Font::boldSystemFontOfSize(15)),
              TextMeasure::lineWidth("Bold words", Font::systemFontOfSize(15)));
}

TEST(TextLayoutTest, CutsAtTheHeightAndTheLineLimit) {
    Font font = Font::systemFontOfSize(14);
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    auto all = TextMeasure::layout(text, font, 60);
    ASSERT_GT(all.lines.size(), 3u);
    EXPECT_FALSE(all.truncated);

    // A height limit of two lines plus one point has room for two lines but not a third, so the
    // measured height is two lines, rounded up.
    auto twoLinesHigh = TextMeasure::sizeWithFont(text, font, {60, font.lineHeight() * 2 + 1});
    EXPECT_DOUBLE_EQ(twoLinesHigh.height, std::ceil(font.lineHeight() * 2 - 1e-9));

    // kUnlimited leaves the height open; the two-line limit with TruncateTail cuts the text and
    // ends the second line with an ellipsis that still fits the 60 points.
    auto tail = TextMeasure::layout(text, font, 60, TextMeasure::kUnlimited, 2, ui::LineBreakMode::TruncateTail);
    ASSERT_EQ(tail.lines.size(), 2u);
    EXPECT_TRUE(tail.truncated);
    EXPECT_NE(tail.lines[1].text.find("\u2026"), std::string::npos);
    EXPECT_LE(tail.lines[1].width, 60 + 1e-6);

    // Line breaks in the text start new lines; a missing text measures as nothing.
    EXPECT_EQ(TextMeasure::layout("a\nb\r\nc", font).lines.size(), 3u);
    EXPECT_EQ(TextMeasure::sizeWithFont("", font, {100, 100}), (ui::Size{0, 0}));
}

TEST(TextLayoutTest, PhoneticTextUsesTheIpaFont) {
    Font ipa = Font::phoneticFontOfSize(16);
    EXPECT_TRUE(ipa.isPhonetic());
    // The phonetic face and the face the Helvetica request resolves to come from different files,
    // each named with the text checked here.
    EXPECT_NE(ipa.fileInfo().path.filename().string().find("Charis"), std::string::npos);
    EXPECT_NE(Font::fontWithName("Helvetica", 16).fileInfo().path.filename().string().find("wqy"), std::string::npos);
    EXPECT_GT(TextMeasure::lineWidth("［ˈhɒspɪtl］", ipa), 0);
}

TEST(TextLayoutTest, FontFilesAreReadOnceAndShared) {
    // The renderer serves the bytes the layout measures with: the same, from one reading.
    for (const Font& font : {Font::systemFontOfSize(14), Font::phoneticFontOfSize(16)}) {
        const auto path = font.fileInfo().path;
        EXPECT_GT(TextMeasure::lineWidth("温馨 hello ˈhɒ", font), 0);
        auto bytes = Font::fileBytes(path);
        ASSERT_TRUE(bytes) << path;
        std::ifstream in(path, std::ios::binary);
        const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(*bytes == onDisk) << path;
        // Equal data pointers show that the second call hands back the same buffer rather than
        // reading the file again.
        EXPECT_EQ(Font::fileBytes(path)->data(), bytes->data()) << path;
    }
    // A path with no file behind it gives an empty result instead of throwing.
    EXPECT_FALSE(Font::fileBytes("/nonexistent/font.ttf"));
}

TEST(TextLayoutTest, MetricsAreTheFontsOwn) {
    // At 2048 points a face's metrics are its font units: the horizontal header's ascender,
    // descender and line gap, as the browser lays lines out with them.
    struct Case {
        Font font;
        double ascender, descender, lineHeight;
    };
    // In each case the line height equals the ascender minus the descender: 1918 + 483 = 2401 and
    // 2450 + 900 = 3350.
    const Case cases[] = {
        {Font::systemFontOfSize(2048), 1918, -483, 2401},
        {Font::boldSystemFontOfSize(2048), 1918, -483, 2401},
        {Font::phoneticFontOfSize(2048), 2450, -900, 3350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.fileInfo().path.filename().string());
        EXPECT_DOUBLE_EQ(c.font.ascender(), c.ascender);
        EXPECT_DOUBLE_EQ(c.font.descender(), c.descender);
        EXPECT_DOUBLE_EQ(c.font.lineHeight(), c.lineHeight);
    }
}

TEST(TextLayoutTest, AFontFileThatIsNoFontIsRefused) {
    // A bundle whose phonetic font is something else: measuring with it fails loudly rather than
    // laying text out with a face that has no glyphs.
    const auto before = os::Bundle::resourcePath();
    // The process id keeps this folder apart from one made by another run of the test at the same
    // time.
    const auto dir = std::filesystem::temp_directory_path() / ("qb-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts" / "CharisSIL-Regular.ttf") << "<html>not a font</html>";
    os::Bundle::setResourcePath(dir);
    EXPECT_THROW(TextMeasure::lineWidth("ˈhɒ", Font::phoneticFontOfSize(16)), std::runtime_error);
    // The resource path is put back before the folder goes. Because a failed EXPECT_THROW does not
    // return, the restore always runs, and the last check shows that measuring works again
    // afterwards.
    os::Bundle::setResourcePath(before);
    std::filesystem::remove_all(dir);
    EXPECT_GT(TextMeasure::lineWidth("ˈhɒ", Font::phoneticFontOfSize(16)), 0);
}
