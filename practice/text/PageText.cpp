#include "practice/text/PageText.h"

#include <array>

#include "platform/os/Encoding.h"

namespace pagetext {

namespace {

constexpr size_t npos = std::string_view::npos;

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char lowerOf(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Whitespace as the HTML tokenizer knows it.
bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// ---- Markup cleaning

// Elements dropped with their content (up to their end tag).
bool dropsContent(std::string_view name) { return name == "script" || name == "iframe"; }
// Elements dropped alone (their content, if any, is cleaned like the rest).
bool isDropped(std::string_view name) {
    return dropsContent(name) || name == "meta" || name == "base" || name == "frame" || name == "object" || name == "embed" ||
           name == "plaintext";
}
// Elements whose content a browser reads as text up to their end tag.
bool isRawText(std::string_view name) {
    return name == "style" || name == "textarea" || name == "title" || name == "xmp" || name == "noembed" ||
           name == "noframes" || name == "noscript";
}

bool isPlainName(std::string_view name) {
    if (name.empty() || !isAsciiAlpha(name[0])) return false;
    for (char c : name)
        if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '-') return false;
    return true;
}

bool isKeptAttribute(std::string_view name) {
    if (name.empty()) return false;
    char first = name[0];
    if (!isAsciiAlpha(first) && first != '_' && first != ':') return false;
    for (char c : name)
        if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '_' && c != ':' && c != '.' && c != '-') return false;
    return !(name.size() >= 2 && name[0] == 'o' && name[1] == 'n');
}

struct Attribute {
    std::string name;
    std::string_view value;
    bool hasValue = false;
};

struct Tag {
    std::string name;  // lower case
    std::vector<Attribute> attributes;
    bool selfClosing = false;
    bool complete = false;  // false: the text ended inside the tag
};

// Reads a tag from its name (at p) to its ">" as the HTML tokenizer does; returns the position
// after it.
size_t readTag(std::string_view s, size_t p, Tag& tag) {
    const size_t n = s.size();
    while (p < n && !isHtmlSpace(s[p]) && s[p] != '/' && s[p] != '>') tag.name += lowerOf(s[p++]);
    for (;;) {
        while (p < n && (isHtmlSpace(s[p]) || s[p] == '/')) {
            if (s[p] == '/' && p + 1 < n && s[p + 1] == '>') tag.selfClosing = true;
            ++p;
        }
        if (p >= n) return n;
        if (s[p] == '>') {
            tag.complete = true;
            return p + 1;
        }
        Attribute a;
        a.name += lowerOf(s[p++]);  // even "=" starts a name here
        while (p < n && !isHtmlSpace(s[p]) && s[p] != '/' && s[p] != '>' && s[p] != '=') a.name += lowerOf(s[p++]);
        while (p < n && isHtmlSpace(s[p])) ++p;
        if (p < n && s[p] == '=') {
            ++p;
            while (p < n && isHtmlSpace(s[p])) ++p;
            if (p >= n) return n;
            a.hasValue = true;
            if (s[p] == '"' || s[p] == '\'') {
                size_t close = s.find(s[p], p + 1);
                if (close == npos) return n;
                a.value = s.substr(p + 1, close - p - 1);
                p = close + 1;
            } else {
                size_t start = p;
                while (p < n && !isHtmlSpace(s[p]) && s[p] != '>') ++p;
                a.value = s.substr(start, p - start);
            }
        }
        tag.attributes.push_back(std::move(a));
    }
}

// The position of the end tag "</name" (followed by a space, "/" or ">") at or after from.
size_t findEndTag(std::string_view s, size_t from, std::string_view name) {
    for (size_t at = s.find("</", from); at != npos; at = s.find("</", at + 2)) {
        size_t p = at + 2;
        if (p + name.size() >= s.size()) return npos;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = lowerOf(s[p + i]) == name[i];
        char after = s[p + name.size()];
        if (same && (isHtmlSpace(after) || after == '/' || after == '>')) return at;
    }
    return npos;
}

void writeStartTag(std::string& out, const Tag& tag) {
    out += '<';
    out += tag.name;
    for (const auto& a : tag.attributes) {
        if (!isKeptAttribute(a.name)) continue;
        out += ' ';
        out += a.name;
        if (!a.hasValue) continue;
        out += "=\"";
        // No "<" or ">" either: inside a raw-text element (a style, a text area) the browser
        // reads the value as text, and a "</style>" in it would end the element there.
        for (char c : a.value) {
            switch (c) {
                case '"': out += "&quot;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default: out += c;
            }
        }
        out += '"';
    }
    if (tag.selfClosing) out += " /";
    out += '>';
}

// ---- Picture tokens

// The length of the \s character at p, or 0.
size_t spaceAt(std::string_view s, size_t p) {
    auto b = [&](size_t i) { return p + i < s.size() ? static_cast<unsigned char>(s[p + i]) : 0u; };
    unsigned c = b(0);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return 1;
    if (c == 0xC2 && b(1) == 0xA0) return 2;                  // U+00A0
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && b(1) == 0x80) {
        unsigned t = b(2);
        if ((t >= 0x80 && t <= 0x8A) || t == 0xA8 || t == 0xA9 || t == 0xAF) return 3;  // U+2000-200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

// The length of ".<extension>]" at p, or 0.
size_t suffixAt(std::string_view s, size_t p) {
    if (s[p] != '.') return 0;
    static constexpr std::array<std::string_view, 5> kExtensions = {"gif", "jpg", "jpeg", "png", "bmp"};
    for (auto ext : kExtensions) {
        size_t end = p + 1 + ext.size();
        if (end >= s.size()) continue;
        bool same = true;
        for (size_t i = 0; i < ext.size() && same; ++i) same = lowerOf(s[p + 1 + i]) == ext[i];
        if (same && s[end] == ']') return ext.size() + 2;
    }
    return 0;
}

}  // namespace

std::string escapeJs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '<': out += "\\x3C"; break;
            case '>': out += "\\x3E"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += os::hexString(std::string_view(&text[i], 1), true);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = lowerOf(c);
    return out;
}

std::string cleanMarkup(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    std::string openRaw;  // a raw-text element the browser would still be reading
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        size_t lt = s.find('<', i);
        if (lt == npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, lt - i));
        i = lt;
        char next = i + 1 < n ? s[i + 1] : '\0';
        if (next == '!') {
            // Comments, declarations and CDATA: dropped.
            if (s.substr(i, 4) == "<!--") {
                if (s.substr(i + 4, 1) == ">") {
                    i += 5;
                } else if (s.substr(i + 4, 2) == "->") {
                    i += 6;
                } else {
                    size_t a = s.find("-->", i + 4), b = s.find("--!>", i + 4);
                    size_t end = std::min(a == npos ? npos : a + 3, b == npos ? npos : b + 4);
                    i = end == npos ? n : end;
                }
            } else {
                size_t gt = s.find('>', i + 2);
                i = gt == npos ? n : gt + 1;
            }
        } else if (next == '?') {
            size_t gt = s.find('>', i + 2);
            i = gt == npos ? n : gt + 1;
        } else if (next == '/') {
            char after = i + 2 < n ? s[i + 2] : '\0';
            if (isAsciiAlpha(after)) {
                Tag tag;
                i = readTag(s, i + 2, tag);
                if (!tag.complete) break;
                if (!isPlainName(tag.name) || isDropped(tag.name)) continue;
                if (tag.name == openRaw) openRaw.clear();
                out += "</" + tag.name + ">";
            } else if (after == '>') {
                i += 3;
            } else if (i + 2 >= n) {
                out += "&lt;/";
                i = n;
            } else {
                size_t gt = s.find('>', i + 2);
                i = gt == npos ? n : gt + 1;
            }
        } else if (isAsciiAlpha(next)) {
            Tag tag;
            i = readTag(s, i + 1, tag);
            if (!tag.complete) break;
            if (!isPlainName(tag.name)) continue;
            if (dropsContent(tag.name)) {
                size_t end = findEndTag(s, i, tag.name);
                if (end == npos) break;
                Tag close;
                i = readTag(s, end + 2, close);
                if (!close.complete) break;
                continue;
            }
            if (isDropped(tag.name)) continue;
            writeStartTag(out, tag);
            if (isRawText(tag.name) && openRaw.empty()) openRaw = tag.name;
        } else {
            out += "&lt;";
            ++i;
        }
    }
    if (!openRaw.empty()) out += "</" + openRaw + ">";
    return out;
}

std::vector<Token> pictureTokens(std::string_view s) {
    std::vector<Token> out;
    const size_t n = s.size();
    // The first suffix and the first space at or after the position after a "[". Each is kept
    // while it still lies ahead and looked for again from the new position only when passed, so
    // every character is looked at a bounded number of times.
    size_t suffix = 0, suffixLength = 0, space = 0;
    bool suffixFresh = false, spaceFresh = false;
    for (size_t i = s.find('['); i != npos; i = s.find('[', i)) {
        size_t from = i + 1;
        if (!suffixFresh || (suffix != npos && suffix < from)) {
            suffix = npos;
            for (size_t p = from; p < n; ++p)
                if ((suffixLength = suffixAt(s, p))) {
                    suffix = p;
                    break;
                }
            suffixFresh = true;
        }
        if (!spaceFresh || (space != npos && space < from)) {
            space = npos;
            for (size_t p = from; p < n; ++p)
                if (spaceAt(s, p)) {
                    space = p;
                    break;
                }
            spaceFresh = true;
        }
        if (suffix == npos) break;  // no token can end anywhere ahead
        if (suffix < space) {
            out.push_back({i, suffix + suffixLength});
            i = suffix + suffixLength;
        } else {
            i = from;
        }
    }
    return out;
}

}  // namespace pagetext
