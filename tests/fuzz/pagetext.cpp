// Bank text on its way into a question page: cleaning gives markup that cleaning leaves as it is
// (everything in it parses as written) and whose every "<" opens a tag; the picture tokens of any
// text lie in order inside it, each a "[...]" of the recognised extensions without spaces.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "practice/text/PageText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string clean = pagetext::cleanMarkup(text);
    if (pagetext::cleanMarkup(clean) != clean) std::abort();
    // Every "<" left opens a tag, whose first ">" closes it: no value holds either, so nothing
    // reads differently inside a raw-text element (a style, a text area).
    for (size_t lt = clean.find('<'); lt != std::string::npos; lt = clean.find('<', lt + 1)) {
        size_t name = lt + 1 < clean.size() && clean[lt + 1] == '/' ? lt + 2 : lt + 1;
        if (name >= clean.size() || !std::isalpha(static_cast<unsigned char>(clean[name]))) std::abort();
        size_t gt = clean.find('>', lt), next = clean.find('<', lt + 1);
        if (gt == std::string::npos || (next != std::string::npos && next < gt)) std::abort();
    }
    size_t at = 0;
    for (const auto& t : pagetext::pictureTokens(text)) {
        if (t.begin < at || t.end <= t.begin || t.end > text.size()) std::abort();
        if (text[t.begin] != '[' || text[t.end - 1] != ']') std::abort();
        for (size_t i = t.begin; i < t.end; ++i)
            if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f') std::abort();
        at = t.end;
    }
    return 0;
}
