#pragma once
// Text that goes into a question page. Each value is escaped for the place it goes; bank and
// server texts, which are markup, are cleaned of everything that could run or navigate; the
// picture tokens of a text ("[name.png]") are found in one linear pass. Pure functions, any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Encoding.h"

namespace pagetext {

// For element content and for attribute values in either quotes.
using os::escapeHtml;

// For the inside of a quoted JavaScript string: backslash, both quotes, line breaks (U+2028 and
// U+2029 too), control characters and < > as escapes.
std::string escapeJs(std::string_view text);

// Bank or server markup with every on... attribute and every script, meta, base, iframe, frame,
// object, embed and plaintext element removed (script and iframe with their content), comments
// and declarations dropped, and the rest written out anew: tags with their remaining attributes
// in double quotes, a "<" that starts no tag as "&lt;". What comes out parses in a browser into
// the same elements whatever context it lands in, so nothing of it runs; formatting stays. An
// element whose content is raw text (style, textarea, title, ...) left open is closed at the end,
// so that it does not swallow the page after it.
std::string cleanMarkup(std::string_view markup);

// The picture tokens of a text: the matches, in order, of the case-insensitive expression
// \[(\S)*?\.(gif|jpg|jpeg|png|bmp)\] with \s as [\t\n\f\r\p{Z}]. Linear in the text's length.
struct Token {
    size_t begin = 0;  // at "["
    size_t end = 0;    // after "]"
};
std::vector<Token> pictureTokens(std::string_view text);

// ASCII lower case (for comparing tokens and names).
std::string asciiLower(std::string_view text);

}  // namespace pagetext
