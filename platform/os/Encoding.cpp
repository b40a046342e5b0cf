/*
 * Implements the byte and text encodings with hand-written loops over unsigned bytes. hexString
 * and percentEncode share one nibble-to-digit helper. percentDecode and isUtf8 reject malformed
 * input rather than repairing it. appendUtf8 alone writes into the caller's string.
 */
#include "platform/os/Encoding.h"

namespace os {

namespace {

constexpr char kLower[] = "0123456789abcdef";
constexpr char kUpper[] = "0123456789ABCDEF";

// The value of one hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// High nibble first: with the lower-case table, 0xA7 becomes 'a' then '7'.
void appendHex(std::string& out, unsigned char c, const char* digits) {
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

std::string hexString(std::string_view bytes, bool upper) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) appendHex(out, c, upper ? kUpper : kLower);
    return out;
}

std::string percentEncode(std::string_view value, std::string_view keep) {
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // A NUL byte is always escaped, even if keep holds one.
        if (alnum || (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            appendHex(out, c, kUpper);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters. For "%4" or a trailing "%", i + 2 reaches the end
        // and the whole text is rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Digits of either case decode: "%2f" and "%2F" both give '/'. A '+' passes through
        // unchanged.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte calls for. A lone continuation byte,
        // or a lead of 0xF8 and up, gives 4, which is rejected.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        // Also fails when the sequence would run past the end. For n of 0, the added 1 makes this
        // never true.
        if (n == 4 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        unsigned cp = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k <= n; ++k) {
            auto t = static_cast<unsigned char>(s[i + k]);
            if ((t >> 6) != 0x2) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte form
        // must reach.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace os
