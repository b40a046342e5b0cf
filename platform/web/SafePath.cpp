/*
 * Maps URL paths onto files below a folder. splitUrlPath decodes and vets each segment;
 * resolveInside joins those segments onto the canonical root, canonicalizes the result (links
 * followed) and keeps it only if isInside finds it still under that root and it is a regular file.
 */
#include "platform/web/SafePath.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace web {

namespace fs = std::filesystem;

std::string percentEncodeSegment(std::string_view text) { return os::percentEncode(text, os::kUrlPathSegment); }

std::optional<std::vector<std::string>> splitUrlPath(std::string_view urlPath) {
    std::vector<std::string> out;
    size_t start = 0;
    // `<=` lets a last segment after the final slash be read: "a//b/" yields "a", "", "b", "", and
    // dropping the empty ones gives {a, b}.
    while (start <= urlPath.size()) {
        size_t end = urlPath.find('/', start);
        if (end == std::string_view::npos) end = urlPath.size();
        auto raw = urlPath.substr(start, end - start);
        start = end + 1;
        if (raw.empty()) continue;
        auto seg = percentDecode(raw);
        if (!seg || *seg == "." || *seg == ".." || seg->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return std::nullopt;
        out.push_back(std::move(*seg));
    }
    return out;
}

bool isInsideUrlFolder(std::string_view folder, std::string_view path) {
    auto outer = splitUrlPath(folder), inner = splitUrlPath(path);
    // Strictly more segments: the folder itself is not inside it.
    return outer && inner && inner->size() > outer->size() && std::equal(outer->begin(), outer->end(), inner->begin());
}

bool isInside(const fs::path& root, const fs::path& path) {
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        // A root ending in a slash has an empty last element, so "/srv/" still matches "/srv/x".
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing slash
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

std::optional<fs::path> resolveInside(const fs::path& root, std::string_view urlPath) {
    auto segments = splitUrlPath(urlPath);
    if (!segments || segments->empty()) return std::nullopt;
    std::error_code ec;
    fs::path realRoot = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    fs::path candidate = realRoot;
    for (auto& s : *segments) candidate /= s;
    // Fails for a missing file, which then gives nothing.
    fs::path real = fs::canonical(candidate, ec);
    if (ec || !isInside(realRoot, real) || !fs::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

}  // namespace web
