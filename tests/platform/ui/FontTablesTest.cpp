// A face's tables and names as its file gives them, and the name the page may take the installed
// face by: only where the installed file is the very face the app measures with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/Bundle.h"
#include "platform/ui/Font.h"
#include "platform/ui/FontTables.h"

namespace fs = std::filesystem;
using ui::Font;
using ui::fontTables;

namespace {

const char* kCjkPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string be16(unsigned v) { return {char(v >> 8), char(v)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A name table of (platform, encoding, language, id, bytes) records.
struct NameRecord {
    unsigned platform, encoding, language, id;
    std::string bytes;
};
std::string nameTable(const std::vector<NameRecord>& records) {
    std::string head = be16(0) + be16(unsigned(records.size())) + be16(unsigned(6 + 12 * records.size())), storage;
    for (const auto& r : records) {
        head += be16(r.platform) + be16(r.encoding) + be16(r.language) + be16(r.id) + be16(unsigned(r.bytes.size())) +
                be16(unsigned(storage.size()));
        storage += r.bytes;
    }
    return head + storage;
}
std::string utf16(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += be16(c);
    return out;
}

// A single font of the tables given, each at its place after the directory; base: where the font
// will lie in its file (offsets count from the file's start).
std::string font(const std::vector<std::pair<std::string, std::string>>& tables, size_t base = 0) {
    std::string out = be32(0x00010000) + be16(unsigned(tables.size())) + std::string(6, '\0');
    size_t at = base + 12 + 16 * tables.size();
    std::string data;
    for (const auto& [tag, bytes] : tables) {
        out += tag + be32(0x1234) + be32(std::uint32_t(at + data.size())) + be32(std::uint32_t(bytes.size()));
        data += bytes;
    }
    return out + data;
}

}  // namespace

TEST(FontTablesTest, TheInstalledFacesNameThemselves) {
    struct Case {
        fs::path file;
        int face;
        const char* fullName;
        const char* postscriptName;
    };
    const Case cases[] = {
        {kCjkPath, 0, "WenQuanYi Micro Hei", "WenQuanYiMicroHei"},
        {kCjkPath, 1, "WenQuanYi Micro Hei Mono", "WenQuanYiMicroHeiMono"},
        {"/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf", 0, "Charis SIL", "CharisSIL"},
        {"/usr/share/fonts/truetype/charis/CharisSIL-Bold.ttf", 0, "Charis SIL Bold", "CharisSIL-Bold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string() + "#" + std::to_string(c.face));
        const std::string bytes = readFile(c.file);
        ASSERT_FALSE(bytes.empty()) << "fonts-wqy-microhei and fonts-sil-charis are installed by ./dev";
        auto t = fontTables(bytes, c.face);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->fullName, c.fullName);
        EXPECT_EQ(t->postscriptName, c.postscriptName);
        EXPECT_GT(t->tables.size(), 8u);
        EXPECT_TRUE(t->sameFaceAs(*fontTables(bytes, c.face)));
        EXPECT_FALSE(fontTables(bytes, c.face + 2)) << "no such face";
    }
    const std::string ttc = readFile(kCjkPath);
    EXPECT_FALSE(fontTables(ttc, 0)->sameFaceAs(*fontTables(ttc, 1)));
}

// Whatever the bytes say, reading them stays inside them: a cut or lying directory gives nothing,
// a lying name table gives no name (and the tables still).
TEST(FontTablesTest, BadBytesGiveNothingOrNoName) {
    const std::string names = nameTable({{3, 1, 0x409, 4, utf16(u"Face One")}, {3, 1, 0x409, 6, utf16(u"FaceOne")}});
    const std::vector<std::pair<std::string, std::string>> tables{{"name", names}, {"hhea", std::string(36, '\1')}};
    const std::string good = font(tables);
    ASSERT_TRUE(fontTables(good, 0));
    EXPECT_EQ(fontTables(good, 0)->postscriptName, "FaceOne");
    for (size_t n = 0; n < good.size(); ++n) {
        auto t = fontTables(good.substr(0, n), 0);
        EXPECT_FALSE(t) << "cut at " << n;
    }

    struct Case {
        const char* name;
        std::string bytes;
        bool tables;
        std::string postscriptName;
    };
    std::string longer = font({{"name", names}});
    longer.replace(12 + 12, 4, be32(std::uint32_t(names.size() + 1)));  // the table runs past the end
    std::string ttcFar = "ttcf" + be32(0x00010000) + be32(1) + be32(0x7FFFFFF0);
    std::string ttcMany = "ttcf" + be32(0x00010000) + be32(0xFFFFFFFF) + be32(16) + font(tables, 16);
    // One name of id 6 whose text lies 40 bytes long at the table's end.
    std::string pastEnd = be16(0) + be16(1) + be16(18) + be16(3) + be16(1) + be16(0x409) + be16(6) + be16(40) + be16(0);
    const Case cases[] = {
        {"empty", "", false, ""},
        {"not a font", "<html>not a font at all</html>", false, ""},
        {"a table beyond the end", longer, false, ""},
        {"a collection's face beyond the end", ttcFar, false, ""},
        {"a collection claiming four billion faces", ttcMany, true, "FaceOne"},
        {"tables claimed beyond the bytes", be32(0x00010000) + be16(0xFFFF) + std::string(6, '\0'), false, ""},
        {"a name past the name table", font({{"name", pastEnd}}), true, ""},
        {"a name count past the table", font({{"name", be16(0) + be16(500) + be16(6)}}), true, ""},
        {"a lone surrogate", font({{"name", nameTable({{3, 1, 0x409, 6, utf16(u"A\xD800")}})}}), true, ""},
        {"an odd length", font({{"name", nameTable({{3, 1, 0x409, 6, std::string("\0A\0", 3)}})}}), true, ""},
        {"a NUL inside", font({{"name", nameTable({{3, 1, 0x409, 6, utf16(std::u16string(u"A\0B", 3))}})}}), true, ""},
        {"Windows before Macintosh", font({{"name", nameTable({{1, 0, 0, 6, "MacName"}, {3, 1, 0x409, 6, utf16(u"WinName")}})}}), true, "WinName"},
        {"Macintosh Roman only where it is ASCII", font({{"name", nameTable({{1, 0, 0, 6, "Caf\x8E"}})}}), true, ""},
        {"a name beyond the Basic Plane", font({{"name", nameTable({{3, 10, 0x409, 6, utf16(u"A\U0001F600")}})}}), true, "A\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        auto t = fontTables(c.bytes, 0);
        EXPECT_EQ(bool(t), c.tables) << c.name;
        if (t) {
            EXPECT_EQ(t->postscriptName, c.postscriptName) << c.name;
        }
    }
}

// The page takes a face installed on the machine only where it is the face the app measures with;
// the face's own name is what the browser finds it by.
class LocalNameTest : public ::testing::Test {
protected:
    fs::path before = os::Bundle::resourcePath();
    fs::path dir = fs::temp_directory_path() / ("qbank-local-name-" + std::to_string(::getpid()));
    void TearDown() override {
        os::Bundle::setResourcePath(before);
        fs::remove_all(dir);
    }
    // A bundle of its own (a new folder each time: mapped font files are kept by path) whose CJK
    // font file is the bytes given.
    void bundleWithCjkFont(const std::string& bytes, const std::string& folder) {
        fs::create_directories(dir / folder / "fonts");
        std::ofstream(dir / folder / "fonts" / "wqy-microhei.ttc", std::ios::binary) << bytes;
        os::Bundle::setResourcePath(dir / folder);
    }
};

TEST_F(LocalNameTest, TheInstalledFaceIsNamedOnlyWhereItIsTheOneMeasured) {
    // The build's bundle holds copies of the installed files.
    EXPECT_EQ(Font::systemFontOfSize(17).fileInfo().localName, "WenQuanYiMicroHei");
    EXPECT_EQ(Font::boldSystemFontOfSize(17).fileInfo().localName, "WenQuanYiMicroHei");
    EXPECT_EQ(Font::phoneticFontOfSize(17).fileInfo().localName, "CharisSIL");
    EXPECT_EQ(Font::fontWithName("Charis-Bold", 17).fileInfo().localName, "CharisSIL-Bold");

    const std::string ttc = readFile(kCjkPath);
    std::string otherVersion = ttc;  // a table of the face changed: another version of the font
    auto face = fontTables(ttc, 0);
    ASSERT_TRUE(face);
    for (size_t i = 0; i < face->tables.size(); ++i)
        if (face->tables[i].tag == "hmtx") otherVersion[face->header + 12 + 16 * i + 4] ^= 1;
    std::string otherFace = ttc;  // the offsets of face 0 and face 1 swapped: the mono face first
    otherFace.replace(12, 8, ttc.substr(16, 4) + ttc.substr(12, 4));
    struct Case {
        const char* name;
        std::string bytes;
        std::string localName;
    };
    const Case cases[] = {
        {"a copy of the installed file", ttc, "WenQuanYiMicroHei"},
        {"another version of the font", otherVersion, ""},
        {"another face first in the collection", otherFace, ""},
        {"the phonetic font under the CJK font's name", readFile("/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf"), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        bundleWithCjkFont(c.bytes, "bundle" + std::to_string(n++));
        EXPECT_EQ(Font::systemFontOfSize(17).fileInfo().localName, c.localName) << c.name;
    }
}
