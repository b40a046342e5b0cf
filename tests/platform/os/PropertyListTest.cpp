/*
 * Tests PropertyList, which turns Value trees into XML or binary property lists and back, reads
 * and writes them as files, and uses libplist underneath. sample() builds one value holding every
 * kind with its edge cases; it is round-tripped in both formats and compared byte for byte with
 * the XML that libplist itself writes. Other tests feed values a list cannot hold and malformed or
 * hand-built inputs (bad UTF-8, NUL in text, deep nesting, shared binary objects), and each of
 * these must give nothing instead of crashing. The last test checks that a write never leaves a
 * partial or temporary file behind.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/os/PropertyList.h"

using os::PropertyList;
using os::Value;
namespace fs = std::filesystem;

namespace {

// Covers both bools, a negative int, an int above 32 bits, both int64 extremes, a fraction with no
// exact form, text with XML-special characters, an empty string, data containing zero bytes, and
// empty arrays and objects nested inside others.
Value sample() {
    Value v = Value::object({
        {"flag", Value(true)},
        {"off", Value(false)},
        {"small", Value(-7)},
        {"big", Value(static_cast<long long>(5000000000LL))},  // above 2^32
        {"max", Value(static_cast<long long>(INT64_MAX))},
        {"min", Value(static_cast<long long>(INT64_MIN))},
        {"real", Value(1.0 / 3)},
        {"text", Value("中文 & <tag> \"q\"")},
        {"empty", Value("")},
        {"data", Value(os::Data{0, 1, 2, 0xff, 0})},
        {"list", Value::array({Value(1), Value("two"), Value::array({Value(3.5)}), Value::object()})},
        {"nested", Value::object({{"inner", Value::object({{"deep", Value(os::Data{})}})}})},
    });
    return v;
}

// A missing file gives "<missing>", so it compares unequal to any real content instead of throwing
// on an empty optional.
std::string fileText(const fs::path& p) { return os::readWholeFile(p).value_or("<missing>"); }

// Names in dir that begin with prefix: the file itself and any temporary file beside it.
std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    // Used to check that no temporary file is left beside the target: the list should hold only
    // the target's own name.
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace

TEST(PropertyListTest, RoundTripsEveryKindInBothFormats) {
    // Both formats must give back an equal value. The extra checks confirm that "big" keeps all 64
    // bits and that "flag" stays a bool and does not come back as an integer.
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        auto bytes = PropertyList::serialize(sample(), format);
        ASSERT_TRUE(bytes);
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, sample()) << (format == PropertyList::Format::Xml ? "xml" : "binary");
        EXPECT_EQ((*back)["big"].intValue(), 5000000000LL);
        EXPECT_TRUE((*back)["flag"].isBool());
    }
}

// The XML libplist itself writes for v (through its binary form, which it reads back whole).
std::string libplistXml(const Value& v) {
    // If our writer refuses v, "<refused>" can never equal the nullopt that serialize returns, so
    // the test compares unequal instead of passing silently.
    auto binary = PropertyList::serialize(v, PropertyList::Format::Binary);
    if (!binary) return "<refused>";
    plist_t root = nullptr;
    plist_from_bin(binary->data(), static_cast<uint32_t>(binary->size()), &root);
    char* xml = nullptr;
    uint32_t n = 0;
    plist_to_xml(root, &xml, &n);
    // The length comes from n, so the string does not depend on the buffer ending in a NUL.
    std::string out(xml, n);
    plist_to_xml_free(xml);
    plist_free(root);
    return out;
}

TEST(PropertyListTest, XmlIsByteForByteWhatLibplistWrites) {
    Value record = Value::array();
    // Every third record (i = 0, 3, 6, …) gets an empty Reply, so empty strings appear alongside
    // non-empty ones.
    for (int i = 0; i < 50; ++i)
        record.push_back(Value::object({{"AllTestID", std::to_string(1000 + i)}, {"Reply", i % 3 ? "B" : ""}}));
    const Value cases[] = {
        sample(),
        Value::array({Value::object({{"SoftEName", "quenlowcore"},
                                     {"LearningRecordArr", Value::object({{"ReplyRecord", record}, {"gone", Value()}})},
                                     {"CurrentModule", 1}})}),
        Value::object({{"a&b<c>\"d'e", "x & y < z > \"w\" 'v' ]]> 中文\t\n\n"}, {"", ""}}),
        Value::array({Value::array(), Value::object(), Value::object({{"only", Value()}}),
                      Value(static_cast<long long>(INT64_MIN)), Value(0)}),
        Value("top"),
        Value::array({Value("bell \x07 and return \r"), Value(2.5)}),  // left to libplist
    };
    // Each case must match libplist's XML exactly, including the member holding Value() that both
    // must leave out and the key that is an empty string.
    for (const auto& v : cases) EXPECT_EQ(PropertyList::serialize(v), libplistXml(v));
    // What no list holds is refused as before.
    for (const auto& v : {Value::array({Value()}), Value::array({Value(nullptr)}), Value(std::string("\xff\xfe"))})
        EXPECT_EQ(PropertyList::serialize(v), std::nullopt);
    std::string deep = "x";
    Value nested(deep);
    // Three hundred arrays wrapping a string must be refused, so the writer stops nesting at some
    // depth no greater than that.
    for (int i = 0; i < 300; ++i) nested = Value::array({nested});
    EXPECT_EQ(PropertyList::serialize(nested), std::nullopt);
}

TEST(PropertyListTest, DatesKeepSecondsInXmlAndMicrosecondsInBinary) {
    struct Case {
        PropertyList::Format format;
        double written, expected;
    };
    // 2013-08-06 12:00:00.25 UTC, and one before the format's 2001 epoch.
    for (auto c : {Case{PropertyList::Format::Binary, 1375790400.25, 1375790400.25},
                   Case{PropertyList::Format::Xml, 1375790400.25, 1375790400},
                   Case{PropertyList::Format::Binary, 946684800.5, 946684800.5},
                   Case{PropertyList::Format::Xml, 946684800, 946684800}}) {
        // The XML cases expect the fraction dropped (1375790400.25 reads back as 1375790400),
        // while binary keeps .25 and .5.
        auto bytes = PropertyList::serialize(Value::object({{"d", Value(os::Date{c.written})}}), c.format);
        ASSERT_TRUE(bytes);
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back);
        ASSERT_TRUE((*back)["d"].isDate());
        EXPECT_NEAR((*back)["d"].date().secondsSince1970, c.expected, 1e-6) << c.written;
    }
    auto xml = PropertyList::serialize(Value(os::Date{1375790400}));
    // XML dates are written in UTC to whole seconds with a trailing Z.
    EXPECT_NE(xml->find("<date>2013-08-06T12:00:00Z</date>"), std::string::npos);
}

TEST(PropertyListTest, ReadsListsWrittenByOtherTools) {
    // The input has a DOCTYPE, an XML comment, tabs and several elements on one line, none of
    // which our writer produces.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- settings -->
<dict>
	<key>fontSize</key><string>中号（默认）</string>
	<key>isNightMode</key><false/>
	<key>browseTime</key><integer>3</integer>
	<key>rate</key><real>2.5</real>
	<key>blob</key><data>AAEC/w==</data>
	<key>when</key><date>2013-08-06T12:00:00Z</date>
	<key>arr</key><array><string>a</string><integer>-1</integer></array>
</dict>
</plist>)";
    auto v = PropertyList::parse(xml);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["fontSize"].str(), "中号（默认）");
    EXPECT_EQ((*v)["isNightMode"], Value(false));
    EXPECT_EQ((*v)["browseTime"], Value(3));
    EXPECT_EQ((*v)["rate"], Value(2.5));
    EXPECT_EQ((*v)["blob"], Value(os::Data{0, 1, 2, 0xff}));
    EXPECT_EQ((*v)["when"].date().secondsSince1970, 1375790400);
    EXPECT_EQ((*v)["arr"], Value::array({Value("a"), Value(-1)}));
}

TEST(PropertyListTest, ValuesAListCannotHoldAreRefused) {
    struct Case {
        const char* what;
        Value v;
    };
    Case cases[] = {
        {"null member", Value::object({{"a", Value::null()}})},
        {"null in array", Value::array({Value(1), Value::null()})},
        {"none at top", Value()},
        {"none in array", Value::array({Value()})},
        {"date past 2069", Value(os::Date{978307200.0 + 3e9})},
        // Written out, such text made a binary list that nothing read back.
        {"text not UTF-8", Value::object({{"k", Value("a\xb1\x1c\xc0")}})},
        {"key not UTF-8", Value::object({{"k\xff", Value(1)}})},
    };
    // Each value must be refused in both formats.
    for (auto& c : cases) {
        EXPECT_FALSE(PropertyList::serialize(c.v, PropertyList::Format::Xml)) << c.what;
        EXPECT_FALSE(PropertyList::serialize(c.v, PropertyList::Format::Binary)) << c.what;
    }
    // A missing member is simply left out.
    Value withNone = Value::object({{"a", Value(1)}, {"gone", Value()}});
    // Dereferencing is safe here because withNone holds only writable members. "gone" is dropped,
    // so the result holds only "a".
    auto back = PropertyList::parse(*PropertyList::serialize(withNone));
    EXPECT_EQ(*back, Value::object({{"a", Value(1)}}));
}

TEST(PropertyListTest, MalformedInputGivesNothing) {
    // A valid binary list that the truncation and trailer cases below are cut from.
    auto good = *PropertyList::serialize(sample(), PropertyList::Format::Binary);
    std::string deepXml = "<plist>";
    // 100000 nested arrays: the parser must give up instead of recursing that deep.
    for (int i = 0; i < 100000; ++i) deepXml += "<array>";
    for (int i = 0; i < 100000; ++i) deepXml += "</array>";
    deepXml += "</plist>";
    std::string badTrailer = good;
    // Overwrites one byte inside the 32-byte trailer at the end of the binary list.
    badTrailer[badTrailer.size() - 9] = 0x7f;  // offset table beyond the file
    // A binary ASCII string holding high bytes (found by fuzzing: read, it could not be written back).
    std::string highAscii = *PropertyList::serialize(Value::object({{"k", Value("abc")}}), PropertyList::Format::Binary);
    // The marker byte stays and the three text bytes are replaced with three bytes above 0x7F, so
    // the length and layout still agree.
    highAscii.replace(highAscii.find("Sabc"), 4, "S\xb1\x1c\xc0");

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case must give nothing, including the NUL cases that would otherwise reach libplist and
    // abort.
    Case cases[] = {
        {"empty", ""},
        {"not a list", "hello world"},
        {"truncated xml", "<plist><dict><key>a</key>"},
        {"unterminated string", "<plist><string>abc</plist>"},
        {"truncated binary", good.substr(0, good.size() / 2)},
        {"binary header only", "bplist00"},
        {"binary with bad trailer", badTrailer},
        {"nesting too deep", deepXml},
        // libplist aborts on a key or string holding NUL (found by fuzzing).
        {"NUL in an XML key", std::string("<plist><dict><key>a\0b</key><string>x</string></dict></plist>", 60)},
        {"NUL in an XML string", std::string("<plist><dict><key>a</key><string>x\0y</string></dict></plist>", 60)},
        {"binary ASCII text with high bytes", highAscii},
        {"XML text not UTF-8", "<plist><string>\xb1\x1c\xc0</string></plist>"},
        {"XML key not UTF-8", "<plist><dict><key>\xff</key><string>x</string></dict></plist>"},
    };
    for (auto& c : cases) EXPECT_FALSE(PropertyList::parse(c.bytes)) << c.what;
}

TEST(PropertyListTest, BinaryUtf16TextHoldingNulIsRefusedNotFatal) {
    // Non-ASCII text is stored as UTF-16; libplist aborts on a U+0000 unit in it.
    auto good = *PropertyList::serialize(Value::object({{"键k", Value("值v")}, {"list", Value::array({Value("文a")})}}),
                                         PropertyList::Format::Binary);
    ASSERT_TRUE(PropertyList::parse(good));
    // Overwrites the first place the two-byte unit occurs with two zero bytes. If the unit is not
    // found, the EXPECT fails and the bytes are returned unchanged.
    auto withNul = [&](std::string_view unit) {
        std::string bytes = good;
        auto at = bytes.find(unit);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) bytes.replace(at, 2, std::string(2, '\0'));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"in a key", withNul("\x95\x2E")},          // 键
        {"in a value", withNul("\x50\x3C")},        // 值
        {"in an array item", withNul("\x65\x87")},  // 文
    };
    for (const auto& c : cases) EXPECT_FALSE(PropertyList::parse(c.bytes)) << c.what;
    // NUL in ASCII text is harmless to libplist and stays readable.
    auto ascii = PropertyList::serialize(Value::object({{"k", Value(std::string("a\0b", 3))}}), PropertyList::Format::Binary);
    ASSERT_TRUE(ascii);
    EXPECT_TRUE(PropertyList::parse(*ascii));
}

TEST(PropertyListTest, DeeplyNestedOrSharedBinaryObjectsAreRefused) {
    // Binary lists built by hand: object 0 is an array holding object 1, and so on.
    auto build = [](int objects, auto refsOf) {
        std::string body = "bplist00";
        std::vector<uint32_t> offsets;
        for (int i = 0; i < objects; ++i) {
            offsets.push_back(static_cast<uint32_t>(body.size()));
            std::vector<int> refs = refsOf(i, objects);
            body += static_cast<char>(0xA0 | refs.size());
            for (int r : refs) {
                body += static_cast<char>(r >> 8);
                body += static_cast<char>(r & 0xff);
            }
        }
        uint64_t table = body.size();
        for (auto o : offsets)
            for (int k = 3; k >= 0; --k) body += static_cast<char>((o >> (8 * k)) & 0xff);
        // The trailer is zero-filled, so any field not set stays 0. The object count goes into
        // bytes 8 to 15 and the offset-table position into bytes 24 to 31, both big-endian.
        std::string trailer(32, '\0');
        trailer[6] = 4;  // offset size
        trailer[7] = 2;  // reference size
        for (int k = 0; k < 8; ++k) {
            trailer[8 + k] = static_cast<char>((uint64_t(objects) >> (8 * (7 - k))) & 0xff);
            trailer[24 + k] = static_cast<char>((table >> (8 * (7 - k))) & 0xff);
        }
        return body + trailer;
    };
    auto chain = [](int i, int n) { return i + 1 < n ? std::vector<int>{i + 1} : std::vector<int>{}; };
    // Each object refers to the next one twice, so a naive expansion doubles the node count at
    // every level.
    auto doubled = [](int i, int n) { return i + 1 < n ? std::vector<int>{i + 1, i + 1} : std::vector<int>{}; };

    // A chain 50 deep is accepted, which shows the builder makes a readable list; 60000 must be
    // refused.
    EXPECT_TRUE(PropertyList::parse(build(50, chain)));
    EXPECT_FALSE(PropertyList::parse(build(60000, chain)));  // would exhaust the parser's stack
    EXPECT_FALSE(PropertyList::parse(build(40, doubled)));   // 2^40 nodes once expanded
}

TEST(PropertyListTest, WriteIsAtomicAndReadReportsMissingOrBadFiles) {
    // A temporary folder for the files, so the test never touches real user data.
    os::TempHome home;
    fs::path file = home.path() / "list.plist";
    // Reading a file that does not exist gives nothing.
    EXPECT_FALSE(PropertyList::read(file));

    ASSERT_TRUE(PropertyList::write(sample(), file, PropertyList::Format::Binary));
    EXPECT_EQ(*PropertyList::read(file), sample());
    std::string before = fileText(file);

    // A value that cannot be written leaves the old file as it was and nothing beside it.
    EXPECT_FALSE(PropertyList::write(Value::object({{"x", Value::null()}}), file));
    EXPECT_EQ(fileText(file), before);
    EXPECT_EQ(namesStartingWith(home.path(), "list.plist"), std::vector<std::string>{"list.plist"});

    // The rename fails (a folder holds the name): the temporary file is gone again.
    fs::create_directories(home.path() / "occupied" / "inside");
    // "occupied" is a non-empty folder, so moving the finished temporary file onto that name fails
    // and the write returns false.
    EXPECT_FALSE(PropertyList::write(sample(), home.path() / "occupied"));
    EXPECT_EQ(namesStartingWith(home.path(), "occupied"), std::vector<std::string>{"occupied"});

    // A folder that does not exist: no file anywhere.
    EXPECT_FALSE(PropertyList::write(sample(), home.path() / "nowhere" / "x.plist"));
    // The write does not create missing parent folders.
    EXPECT_FALSE(fs::exists(home.path() / "nowhere"));

    // Writes a truncated XML list to disk, which read must reject just as parse does.
    std::ofstream(home.path() / "bad.plist") << "<plist><dict><key>a";
    EXPECT_FALSE(PropertyList::read(home.path() / "bad.plist"));
    EXPECT_FALSE(PropertyList::read(home.path()));  // a folder
}
