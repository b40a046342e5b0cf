#pragma once
// Deciphering of the question bank's stored texts.
#include <optional>
#include <string>
#include <string_view>

class DESEncrypt {
public:
    // Base64 (standard alphabet), then single DES in ECB mode without padding under the first
    // eight bytes of key, read as UTF-8. The NUL padding stays in the text. Nothing when the text
    // is not Base64, is not whole eight-byte blocks, the key is shorter than eight bytes, or the
    // bytes are not UTF-8.
    static std::optional<std::string> decypte(std::string_view text, std::string_view key);
    // The same into plain (its storage reused, for readers of many texts); false where decypte
    // gives nothing.
    static bool decypteInto(std::string_view text, std::string_view key, std::string& plain);

    // Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points
    // past U+10FFFF.
    static bool isUTF8(std::string_view bytes);
};
