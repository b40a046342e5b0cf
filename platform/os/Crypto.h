#pragma once
// DES-ECB without padding, MD5, SHA-256 and Base64, through nettle.
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/Value.h"

namespace os {

class Crypto {
public:
    // Single DES in ECB mode on whole 8-byte blocks, no padding. The key is its first 8 bytes;
    // nothing when the key is shorter or the input is not a multiple of 8 bytes.
    static std::optional<std::string> desEncrypt(std::string_view plain, std::string_view key);
    static std::optional<std::string> desDecrypt(std::string_view cipher, std::string_view key);
    // The same in place, for readers of many texts; false (bytes unchanged) where desDecrypt
    // gives nothing.
    static bool desDecryptInPlace(std::string& bytes, std::string_view key);

    // MD5 digest as 32 lower-case hexadecimal characters.
    static std::string md5Hex(std::string_view bytes);
    // SHA-256 digest as 64 lower-case hexadecimal characters.
    static std::string sha256Hex(std::string_view bytes);

    // Standard alphabet with padding. The decoder is strict: nothing for any character outside
    // the alphabet, a wrong length or misplaced padding.
    static std::string base64Encode(std::string_view bytes);
    static std::string base64Encode(const os::Data& bytes);
    static std::optional<std::string> base64Decode(std::string_view text);
    // The same into out (its storage reused); false where base64Decode gives nothing.
    static bool base64DecodeInto(std::string_view text, std::string& out);
};

}  // namespace os
