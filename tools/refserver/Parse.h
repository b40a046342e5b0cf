#pragma once
// Reading request paths and numbers out of paths and bodies.
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Value.h"

namespace refserver {

// The path's segments are pattern's, "*" standing for any one segment.
inline bool matches(const std::vector<std::string>& segs, std::initializer_list<const char*> pattern) {
    if (segs.size() != pattern.size()) return false;
    size_t i = 0;
    for (const char* p : pattern) {
        if (std::string_view(p) != "*" && segs[i] != p) return false;
        ++i;
    }
    return true;
}

// A decimal integer of at most 18 characters, sign included; nothing for anything else.
inline std::optional<std::int64_t> parseInt(const std::string& s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (size_t j = i; j < s.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(s[j]))) return std::nullopt;
    return std::stoll(s);
}

// Comma list of integers; nothing when any token is not one.
inline std::optional<std::vector<std::int64_t>> parseIdList(const std::string& s) {
    std::vector<std::int64_t> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos) end = s.size();
        std::string tok = s.substr(start, end - start);
        tok.erase(0, tok.find_first_not_of(' '));
        tok.erase(tok.find_last_not_of(' ') + 1);
        auto v = parseInt(tok);
        if (!v) return std::nullopt;
        out.push_back(*v);
        start = end + 1;
    }
    return out;
}

// A number, or a text holding one, as an integer.
inline std::optional<std::int64_t> intOf(const os::Value& v) {
    if (v.isInt()) return v.intValue();
    if (v.isString()) return parseInt(v.str());
    return std::nullopt;
}

}  // namespace refserver
