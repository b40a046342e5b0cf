#pragma once
// Byte-to-text encodings used across the app: hexadecimal, the percent-encoding of URLs, and
// text set into HTML.
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view bytes);

// Appends code point cp (at most U+10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// Two hexadecimal digits per byte, lower case unless upper is set.
std::string hexString(std::string_view bytes, bool upper = false);

// Characters that percentEncode keeps besides ASCII letters and digits.
// One path segment or query value: "/", "?", "#", "&" and "=" inside it cannot change a request.
inline constexpr std::string_view kUrlUnreserved = "-._~";
// A path segment as a URL may carry it (RFC 3986 pchar): sub-delimiters, ":" and "@" stay.
inline constexpr std::string_view kUrlPathSegment = "-._~!$&'()*+,;=:@";
// A whole URL whose parts were encoded already: only bytes that may never stand in a URL go.
inline constexpr std::string_view kUrlWhole = "-._~!$&'()*+,;=:@/?#[]%";

// Escapes every byte (of UTF-8 text) but ASCII letters, digits and the characters of keep as
// "%XX" (upper-case hex).
std::string percentEncode(std::string_view value, std::string_view keep = kUrlUnreserved);
// Undoes the escapes of one URL component; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

// Text as HTML element content or an attribute value in either quotes: & < > " ' as references.
std::string escapeHtml(std::string_view text);

}  // namespace os
