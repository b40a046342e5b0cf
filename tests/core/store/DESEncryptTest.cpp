/*
 * Checks DESEncrypt's two public checks with table-driven cases. decypte turns Base64 of
 * DES-enciphered eight-byte blocks back into text, and gives nothing when the Base64, the block
 * length, the key length or the UTF-8 of the result fails. isUTF8 accepts only well-formed
 * sequences. sealRaw builds ciphertext through the platform's own DES and Base64, so cases can
 * start from chosen plaintext bytes rather than fixed strings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/store/DESEncrypt.h"
#include "platform/os/Crypto.h"

namespace {

// Enciphers raw bytes, NULs included, and Base64-encodes them; value() takes it as given that the
// platform cipher produced a result.
std::string sealRaw(const std::string& bytes, const std::string& key) {
    return os::Crypto::base64Encode(os::Crypto::desEncrypt(bytes, key).value());
}

TEST(DESEncryptTest, DeciphersOrGivesNothing) {
    const std::string key = "12345678";
    struct Case {
        const char* name;
        std::string text, key;
        std::optional<std::string> expected;
    };
    // std::nullopt in expected means decypte must give nothing at all, not a partial or garbled
    // string; the empty-text case instead expects an empty string.
    const Case cases[] = {
        {"a known block pair", "KNugLrX23Ue6v/mO+m22KA==", key, "hello world 1234"},
        {"only the first eight key bytes count", "KNugLrX23Ue6v/mO+m22KA==", key + "tail", "hello world 1234"},
        {"NUL padding stays", sealRaw(std::string("{}\0\0\0\0\0\0", 8), key), key, std::string("{}\0\0\0\0\0\0", 8)},
        {"not Base64", "KNugLrX2*Ue6v/mO", key, std::nullopt},
        {"Base64 of five bytes: no whole block", "aGVsbG8=", key, std::nullopt},
        {"key shorter than eight bytes", "KNugLrX23Ue6v/mO+m22KA==", "1234567", std::nullopt},
        {"bytes that are not UTF-8", sealRaw(std::string("\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 8), key), key, std::nullopt},
        {"empty text", "", key, std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DESEncrypt::decypte(c.text, c.key), c.expected);
    }
    // The twelve bytes resized to 16 fill two eight-byte blocks with four trailing NULs, and the
    // decoded result must keep those NULs, as in the "NUL padding stays" case.
    std::string chinese = "题库内容";  // twelve bytes, padded to two blocks
    chinese.resize(16, '\0');
    EXPECT_EQ(DESEncrypt::decypte(sealRaw(chinese, key), key), chinese);
}

TEST(DESEncryptTest, Utf8CheckRefusesMalformedSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII with NUL", std::string("a\0b", 3), true},
        {"two, three and four bytes", "\xc3\xa9\xe9\xa2\x98\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"stray continuation", "\x80", false},
        {"overlong two bytes", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"cut short", "\xe9\xa2", false},
        {"bad continuation", "\xe9\x41\x98", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DESEncrypt::isUTF8(c.bytes), c.valid);
    }
}

}  // namespace
