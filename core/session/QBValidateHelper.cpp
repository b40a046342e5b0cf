#include "core/session/QBValidateHelper.h"

#include <regex>
#include <string>

bool QBValidateHelper::isMobileNumber(std::string_view text) {
    static const std::regex kPatterns[] = {
        std::regex(R"(^(1(([35][0-9])|(47)|[8][01236789]))\d{8}$)"),
        std::regex(R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)"),
        std::regex(R"(^1(3[0-2]|5[256]|8[56])\d{8}$)"),
        std::regex(R"(^1((33|53|8[09])[0-9]|349)\d{7}$)"),
    };
    // Every pattern is eleven characters long; anything else is refused before a regex sees it.
    if (text.size() != 11) return false;
    std::string s(text);
    for (const auto& re : kPatterns)
        if (std::regex_match(s, re)) return true;
    return false;
}

bool QBValidateHelper::isValidateEmail(std::string_view text) {
    static const std::regex kEmail(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
    // No address is longer than 254 characters; std::regex runs out of stack on a long text (a
    // server's "Email" can be any text).
    if (text.size() > kMaxEmailLength) return false;
    return std::regex_match(std::string(text), kEmail);
}

bool QBValidateHelper::isValidateChar(std::string_view text) {
    // Decoded by hand: the pattern's range of Chinese characters is beyond a byte regex.
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            ++i;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            auto c1 = static_cast<unsigned char>(text[i + 1]), c2 = static_cast<unsigned char>(text[i + 2]);
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return false;
            char32_t cp = (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(c1 & 0x3F) << 6) | (c2 & 0x3F);
            if (cp < 0x4E00 || cp > 0x9FA5) return false;
            i += 3;
        } else {
            return false;
        }
        ++count;
    }
    return count >= 2 && count <= 20;
}
