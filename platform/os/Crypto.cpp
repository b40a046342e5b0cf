/*
 * Wraps nettle's single DES, MD5, SHA-256 and Base64 routines in functions over std::string and
 * std::string_view, and reports bad input as an empty optional or false rather than by throwing.
 * The two DES entry points share one helper that checks key and length, schedules the key and runs
 * ECB over the whole buffer. Each digest is hashed in one update and rendered through hexString.
 * Base64 text is checked against a byte table before nettle's decoder sees it.
 */
#include "platform/os/Crypto.h"

#include <array>

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <nettle/sha2.h>

#include "platform/os/Encoding.h"

namespace os {

namespace {

// N comes from the array type, so the MD5 and SHA-256 digests are each rendered at their full
// length.
template <size_t N>
std::string hex(const uint8_t (&digest)[N]) {
    return hexString(std::string_view(reinterpret_cast<const char*>(digest), N));
}

std::optional<std::string> des(std::string_view in, std::string_view key, bool encrypt) {
    // Both checks guard nettle, which works on whole 8-byte blocks; a longer key is allowed and
    // only its first 8 bytes are read. Empty input passes (0 % 8 is 0) and gives empty output.
    if (key.size() < DES_KEY_SIZE || in.size() % DES_BLOCK_SIZE != 0) return std::nullopt;
    des_ctx ctx;
    // des_set_key returns 0 for weak keys; their schedule still works and the phone does not refuse them.
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
    // ECB without padding maps each 8-byte block to one block, so the output has the input's size.
    std::string out(in.size(), '\0');
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    auto* src = reinterpret_cast<const uint8_t*>(in.data());
    if (encrypt)
        des_encrypt(&ctx, in.size(), dst, src);
    else
        des_decrypt(&ctx, in.size(), dst, src);
    return out;
}

}  // namespace

std::optional<std::string> Crypto::desEncrypt(std::string_view plain, std::string_view key) { return des(plain, key, true); }

std::optional<std::string> Crypto::desDecrypt(std::string_view cipher, std::string_view key) { return des(cipher, key, false); }

bool Crypto::desDecryptInPlace(std::string& bytes, std::string_view key) {
    // The checks come before any byte is touched, so a false return leaves bytes as they were.
    if (key.size() < DES_KEY_SIZE || bytes.size() % DES_BLOCK_SIZE != 0) return false;
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    // The same buffer serves as source and destination.
    des_decrypt(&ctx, bytes.size(), data, data);
    return true;
}

std::string Crypto::md5Hex(std::string_view bytes) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    return hex(digest);
}

std::string Crypto::base64Encode(std::string_view bytes) {
    // BASE64_ENCODE_RAW_LENGTH rounds up to whole 4-character groups, padding included: 5 bytes
    // give (5 + 2) / 3 * 4 = 8 characters.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

std::string Crypto::base64Encode(const os::Data& bytes) {
    return base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> Crypto::base64Decode(std::string_view text) {
    std::string out;
    if (!base64DecodeInto(text, out)) return std::nullopt;
    return out;
}

namespace {

// The Base64 alphabet, by byte.
constexpr std::array<bool, 256> kBase64Alphabet = [] {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    t['+'] = t['/'] = true;
    return t;
}();

}  // namespace

bool Crypto::base64DecodeInto(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    // Strict: the alphabet only, with at most two "=" that end the text (nettle's own decoder
    // would skip blanks). Whole questions pass through here: one table look-up a byte.
    size_t body = text.size();
    // Up to two trailing "=" are left out of the alphabet scan; any "=" further in, or a third
    // one, stays in the body and fails it.
    if (body && text[body - 1] == '=') --body;
    if (body && text[body - 1] == '=') --body;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    bool ok = true;
    // Every body byte is looked up; the loop does not stop at the first bad one.
    for (size_t i = 0; i < body; ++i) ok &= kBase64Alphabet[bytes[i]];
    if (!ok) return false;
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // Sized to nettle's upper bound for the whole text, e.g. 4 characters give (4 * 6 + 7) / 8 = 3
    // bytes; then trimmed to the count actually decoded, 2 when one "=" ends the group.
    out.resize(BASE64_DECODE_LENGTH(text.size()));
    size_t outLen = out.size();
    if (!base64_decode_update(&ctx, &outLen, reinterpret_cast<uint8_t*>(out.data()), text.size(), text.data())) return false;
    if (!base64_decode_final(&ctx)) return false;
    out.resize(outLen);
    return true;
}

std::string Crypto::sha256Hex(std::string_view bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return hex(digest);
}

}  // namespace os
