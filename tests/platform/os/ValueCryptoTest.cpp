/*
 * Checks the Value type's JSON reading and writing and the Crypto helpers against fixed
 * expectations. Value tells a stored null apart from a missing member and reads numbers, bools and
 * strings leniently; parseJson returns nothing for text it refuses, while toJson writes keys in
 * sorted order. The compact writer is checked against the nlohmann JSON library's compact dump of
 * Value's own pretty text. The Crypto tests pin DES in ECB mode without padding, the SHA-256 and
 * MD5 hex digests, and a base64 decoder that refuses anything but exact padded input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/os/Crypto.h"
#include "platform/os/Value.h"

using os::Crypto;
using os::Value;

TEST(ValueTest, NullAndMissingAreDifferent) {
    auto v = Value::parseJson(R"({"Body":null,"Message":"ok","LoginState":2})");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)["Body"].isNull());
    EXPECT_FALSE((*v)["Body"].isNone());
    // Reading a member that is absent gives None, while a member present as JSON null gives Null.
    EXPECT_TRUE((*v)["Missing"].isNone());
    EXPECT_TRUE(v->contains("Body"));
    EXPECT_FALSE(v->contains("Missing"));
    EXPECT_EQ((*v)["LoginState"].intValue(), 2);
    // Keys come out in sorted order, not the order they were read in.
    EXPECT_EQ(v->toJson(), R"({"Body":null,"LoginState":2,"Message":"ok"})");
}

TEST(ValueTest, LenientReadings) {
    struct Case {
        Value v;
        std::int64_t i;
        bool b;
        std::string s;
    };
    // " 8 apples" reads as 8 from its leading digits and "YES" as true yet 0; 3.0 is written as
    // "3" while 2.5 keeps its fraction; null and None both read as 0, false and an empty string.
    Case cases[] = {
        {Value(42), 42, true, "42"},
        {Value("17"), 17, true, "17"},
        {Value(" 8 apples"), 8, true, " 8 apples"},
        {Value("YES"), 0, true, "YES"},
        {Value("0"), 0, false, "0"},
        {Value("abc"), 0, false, "abc"},
        {Value(2.5), 2, true, "2.5"},
        {Value(3.0), 3, true, "3"},
        {Value(true), 1, true, "1"},
        {Value::null(), 0, false, ""},
        {Value(), 0, false, ""},
        {Value(static_cast<long long>(5000000000)), 5000000000LL, true, "5000000000"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.v.intValue(), c.i) << c.v.toJson();
        EXPECT_EQ(c.v.boolValue(), c.b) << c.v.toJson();
        EXPECT_EQ(c.v.stringValue(), c.s) << c.v.toJson();
    }
}

TEST(ValueTest, MalformedJsonGivesNothing) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}}"}) EXPECT_FALSE(Value::parseJson(bad)) << bad;
}

TEST(ValueTest, HostileNestingIsRefusedNotFatal) {
    // 100000 levels of nesting must give nothing rather than exhausting the stack, while 200
    // levels still parse.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(Value::parseJson(deep));
    std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(Value::parseJson(fine));
}

// What the reader makes of texts at the edges: the limit of nesting (256 levels, a scalar inside
// counting as one), repeated keys (the last one holds), integers past 64 bits, bytes that are not
// UTF-8, and anything after the value (up to a NUL character, where reading stops).
TEST(ValueTest, JsonReadingAtTheEdges) {
    auto nested = [](int levels, const std::string& inside) {
        return std::string(static_cast<size_t>(levels), '[') + inside + std::string(static_cast<size_t>(levels), ']');
    };
    struct Case {
        std::string text;
        std::optional<std::string> written;  // the value written back, nothing when refused
    };
    // 256 empty arrays parse while 257 do not; with a scalar inside, 255 levels parse and 256 do
    // not, as the scalar takes up one level. The later rows show a repeated key keeping its last
    // value, an integer past the signed 64-bit range written back as a real, a real with no
    // fraction written as 1500.0, a leading byte-order mark skipped, and malformed byte sequences
    // refused.
    const Case cases[] = {
        {nested(256, ""), nested(256, "")},
        {nested(257, ""), std::nullopt},
        {nested(255, "1"), nested(255, "1")},
        {nested(256, "1"), std::nullopt},
        {R"({"a":1,"b":{"c":[true,null]},"a":"again"})", R"({"a":"again","b":{"c":[true,null]}})"},
        {R"({"a":[1,2],"a":{"x":3}})", R"({"a":{"x":3}})"},
        {"[9223372036854775807,-9223372036854775808,18446744073709551615]",
         "[9223372036854775807,-9223372036854775808,1.8446744073709552e+19]"},
        {"[1.5e3,-0.25]", "[1500.0,-0.25]"},
        {"\xEF\xBB\xBF[1]", "[1]"},
        {"\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},
        {"\"\xC3\x28\"", std::nullopt},
        {"\"\xED\xA0\x80\"", std::nullopt},
        {"[1] x", std::nullopt},
        {std::string("[1]\0x", 5), "[1]"},  // the reader stops at a NUL character
        {" [1]\n", "[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) : c.text);
        auto value = Value::parseJson(c.text);
        // A refused text must give nothing and an accepted one must give a value; only then are
        // the written forms compared.
        ASSERT_EQ(value.has_value(), c.written.has_value());
        if (value) {
            EXPECT_EQ(value->toJson(), *c.written);
        }
    }
}

TEST(ValueTest, BuildAndMutateNestedContainers) {
    Value v = Value::object({{"list", Value::array({1, "two", nullptr})}});
    // member returns a reference into the object, so push_back changes the stored list;
    // member("new") creates the member that set then fills.
    v.member("list").push_back(Value::object({{"k", 3}}));
    v.member("new").set("deep", "x");
    EXPECT_EQ(v["list"].size(), 4u);
    EXPECT_EQ(v["list"].at(3)["k"].intValue(), 3);
    // An index past the end gives None.
    EXPECT_TRUE(v["list"].at(9).isNone());
    EXPECT_EQ(v["new"]["deep"].str(), "x");
    v.erase("new");
    EXPECT_FALSE(v.contains("new"));
    // Writing and reading back must give a value equal to the one built.
    auto round = Value::parseJson(v.toJson());
    ASSERT_TRUE(round);
    EXPECT_EQ(*round, v);
}

TEST(ValueTest, CompactJsonIsWrittenAsTheJsonLibraryWritesIt) {
    // The oracle: the library's own compact form of the pretty text (which the library writes).
    auto library = [](const Value& v) {
        // dump(-1, ' ', false, replace) is the library's compact form without ASCII escaping,
        // replacing malformed UTF-8; the pretty text is parsed first so the library's own rules
        // decide the expected compact text.
        return nlohmann::json::parse(v.toJson(true)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"scalars", Value::array({nullptr, true, false, 0, -1, INT64_MIN, INT64_MAX})},
        {"reals", Value::array({0.0, -0.0, 1.0, -2.5, 0.1, 1e-5, 0.0001, 123456789012345.0, 1e15, 1e16, 5e-324,
                                1.7976931348623157e308, 320.0 / 3, std::nan(""), INFINITY, -INFINITY})},
        {"escapes", Value::array({"", "plain", "quote\" back\\ slash/ \b\f\n\r\t", std::string("\0\x01\x1f\x7f", 4)})},
        {"UTF-8", Value::array({"中文 € 𝄞 é", "\xc2\x80 \xdf\xbf \xef\xbf\xbf \xf4\x8f\xbf\xbf"})},
        {"malformed UTF-8", Value::array({"\xff", "ab\xc3", "\xc0\xaf overlong", "\xed\xa0\x80 surrogate",
                                          "\xf4\x90\x80\x80 past", "ok \xe4\xb8 cut", "\x80 lone"})},
        {"keys", Value::object({{"b", 1}, {"a\"\n中", 2}, {"\xff", 3}, {"missing", Value()}, {"null", nullptr}})},
        {"data and dates", Value::array({os::Data{0, 1, 254, 255}, os::Date{1.5e9}})},
        {"nesting",
         Value::object({{"list", Value::array({Value(), Value::object(), Value::array(), Value::array({Value::array({1})})})},
                        {"o", Value::object({{"x", Value::object({{"y", "z"}})}})}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toJson(), library(c.value));
    }
}

TEST(CryptoTest, DesMatchesAKnownVector) {
    // Checked against the openssl command line: key "12345678", ECB, no padding.
    auto c = Crypto::desEncrypt("hello world 1234", "12345678");
    ASSERT_TRUE(c);
    EXPECT_EQ(Crypto::base64Encode(*c), "KNugLrX23Ue6v/mO+m22KA==");
    EXPECT_EQ(Crypto::desDecrypt(*c, "12345678"), "hello world 1234");
}

TEST(CryptoTest, DesRefusesShortKeysAndPartialBlocks) {
    // A 7-byte key is refused, as is a 9-byte ciphertext that does not fill whole blocks; an empty
    // text encrypts to an empty string, not to nothing.
    EXPECT_FALSE(Crypto::desEncrypt("12345678", "1234567"));
    EXPECT_FALSE(Crypto::desDecrypt("123456789", "12345678"));
    EXPECT_EQ(Crypto::desEncrypt("", "12345678"), std::string());
}

TEST(CryptoTest, Sha256Hex) {
    EXPECT_EQ(Crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CryptoTest, Md5Hex) {
    EXPECT_EQ(Crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CryptoTest, Base64StrictDecoder) {
    EXPECT_EQ(Crypto::base64Encode(std::string("\xff\x00\x01", 3)), "/wAB");
    EXPECT_EQ(Crypto::base64Decode("aGk="), "hi");
    EXPECT_EQ(Crypto::base64Decode(""), "");
    // Refused are missing padding, padding in the middle, a character outside the alphabet, a
    // trailing newline and padding beyond two characters.
    for (const char* bad : {"aGk", "aG=k", "a-k=", "aGk=\n", "a===", "===="}) EXPECT_FALSE(Crypto::base64Decode(bad)) << bad;
}
