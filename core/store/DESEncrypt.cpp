/*
 * Deciphers stored texts: decypte wraps decypteInto, which decodes Base64 into plain, deciphers it
 * in place with os::Crypto and then requires the bytes to be well-formed UTF-8. The && chain skips
 * later steps once one fails.
 */
#include "core/store/DESEncrypt.h"

#include <cstdint>
#include <cstring>

#include "platform/os/Crypto.h"

std::optional<std::string> DESEncrypt::decypte(std::string_view text, std::string_view key) {
    std::string plain;
    if (!decypteInto(text, key, plain)) return std::nullopt;
    return plain;
}

bool DESEncrypt::decypteInto(std::string_view text, std::string_view key, std::string& plain) {
    return os::Crypto::base64DecodeInto(text, plain) && os::Crypto::desDecryptInPlace(plain, key) && isUTF8(plain);
}

bool DESEncrypt::isUTF8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // A byte with its top bit set stops the fast scan; that byte is then checked alone
            // below.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        // Only the second byte has narrowed bounds; later bytes just need the 10xxxxxx form. E0 80
        // 80 fails because 0x80 is below 0xA0.
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // The length is checked before any continuation byte is read.
        if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}
