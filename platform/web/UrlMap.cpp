/*
 * Translates between the app's URLs (file URLs of the bundle or the home, http(s) URLs) and the UI
 * server's paths, in both directions. The constructor strips trailing separators from both roots
 * once. filePathOf, serverPathOf and fileUrlOf are the shared steps that the outward methods use,
 * and appUrl reverses them. Sandbox roots are plain path prefixes, and rewriteFileUrls maps root
 * URLs inside HTML by text replacement.
 */
#include "platform/web/UrlMap.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/web/SafePath.h"

namespace web {

namespace fs = std::filesystem;

namespace {

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "file:///a/b" or "/a/b" as a path; the query and fragment split off into rest.
std::optional<fs::path> filePathOf(const std::string& url, std::string& rest) {
    std::string p;
    if (startsWith(lower(url.substr(0, 7)), "file://")) {
        p = url.substr(7);
        if (startsWith(p, "localhost/")) p = p.substr(9);
        if (!startsWith(p, "/")) return std::nullopt;
    } else if (startsWith(url, "/")) {
        p = url;
    } else {
        return std::nullopt;
    }
    // The query and fragment are cut off before decoding, so an encoded "%3F" stays part of the
    // name.
    auto cut = p.find_first_of("?#");
    rest = cut == std::string::npos ? "" : p.substr(cut);
    auto decoded = percentDecode(p.substr(0, cut == std::string::npos ? p.size() : cut));
    if (!decoded) return std::nullopt;
    return fs::path(*decoded);
}

std::string fileUrlOf(const fs::path& p) {
    std::string out = "file://";
    for (auto& part : p) {
        if (part == "/") continue;
        out += "/" + percentEncodeSegment(part.string());
    }
    return out;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // The search goes on after the inserted text, so a replacement that contains from is not
    // replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

UrlMap::UrlMap(fs::path bundle, fs::path home)
    : bundle_(std::move(bundle).lexically_normal()), home_(std::move(home).lexically_normal()) {
    // Without a trailing separator, so that a path and its folder compare alike.
    if (bundle_.has_filename() == false && bundle_.has_parent_path()) bundle_ = bundle_.parent_path();
    if (home_.has_filename() == false && home_.has_parent_path()) home_ = home_.parent_path();
}

std::optional<std::string> UrlMap::serverPathOf(const fs::path& file, bool directory) const {
    fs::path f = file.lexically_normal();
    // The bundle is tried first, so a file under both roots gets a /bundle path; bundle "/b" and
    // file "/b/css/a.css" give "/bundle/css/a.css".
    for (auto [root, prefix] : {std::pair{&bundle_, "/bundle"}, std::pair{&home_, "/home"}}) {
        if (root->empty() || !isInside(*root, f)) continue;
        std::string out = prefix;
        for (auto& part : f.lexically_relative(*root)) {
            if (part == "." || part.empty()) continue;
            // A path that climbs out of the root gives nothing.
            if (part == "..") return std::nullopt;
            out += "/" + percentEncodeSegment(part.string());
        }
        if (directory) out += "/";
        return out;
    }
    return std::nullopt;
}

std::optional<std::string> UrlMap::originOf(const std::string& url) {
    std::string l = lower(url.substr(0, std::min<size_t>(url.size(), 8)));
    size_t start;
    if (startsWith(l, "http://"))
        start = 7;
    else if (startsWith(l, "https://"))
        start = 8;
    else
        return std::nullopt;
    auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    return lower(url.substr(0, start) + authority);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> UrlMap::pageOfQuery(const std::string& value) {
    auto dot = value.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= value.size()) return std::nullopt;
    // With fewer than 19 digits each part stays below 10^18, so stoull cannot overflow; "12.3"
    // gives {12, 3}, while ".3" or "1.2.3" give nothing.
    auto digits = [](std::string_view s) { return !s.empty() && s.size() < 19 && std::all_of(s.begin(), s.end(), ::isdigit); };
    std::string_view v(value);
    if (!digits(v.substr(0, dot)) || !digits(v.substr(dot + 1))) return std::nullopt;
    return std::pair{std::stoull(value.substr(0, dot)), std::stoull(value.substr(dot + 1))};
}

std::string UrlMap::sandboxRoot(std::string_view key) { return "/sandbox/" + std::string(key); }

std::optional<UrlMap::SandboxPath> UrlMap::splitSandbox(std::string_view path) {
    constexpr std::string_view kPrefix = "/sandbox/";
    if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    // Example: "/sandbox/ab12/bundle/x" gives "ab12" and "/bundle/x"; "/sandbox/ab12" alone gives
    // nothing.
    const size_t end = path.find('/', kPrefix.size());
    if (end == std::string_view::npos || end == kPrefix.size()) return std::nullopt;
    const std::string_view key = path.substr(kPrefix.size(), end - kPrefix.size());
    if (!std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); })) return std::nullopt;
    return SandboxPath{std::string(key), std::string(path.substr(end))};
}

std::optional<std::string> UrlMap::folderOf(const std::string& url) const {
    std::string rest;
    auto file = url.empty() ? std::nullopt : filePathOf(url, rest);
    if (!file) return std::nullopt;
    std::error_code ec;
    bool dir = !file->has_filename() || fs::is_directory(*file, ec);
    return serverPathOf(dir ? *file : file->parent_path(), true);
}

std::string UrlMap::htmlSource(const std::string& baseURL, std::uint64_t viewId, std::uint64_t loadId,
                               std::string_view sandboxRoot) const {
    std::string query = "?qbpage=" + std::to_string(viewId) + "." + std::to_string(loadId);
    std::string folder = "/bundle/";
    if (auto origin = originOf(baseURL)) {
        std::string path = baseURL.substr(origin->size());
        path = path.substr(0, path.find_first_of("?#"));
        path = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (path.empty()) path = "/";
        std::string scheme = origin->substr(0, origin->find(':'));
        folder = "/net/" + scheme + "/" + origin->substr(scheme.size() + 3) + path;
    } else if (auto own = folderOf(baseURL)) {
        folder = *own;
    }
    return std::string(sandboxRoot) + folder + query;
}

std::string UrlMap::urlSource(const std::string& url, std::string_view sandboxRoot) const {
    // about:blank stays as it is, without the sandbox root.
    if (url == "about:blank") return url;
    std::string prefix(sandboxRoot);
    if (auto origin = originOf(url)) {
        std::string scheme = origin->substr(0, origin->find(':'));
        std::string rest = url.substr(origin->size());
        if (rest.empty() || rest[0] != '/') rest = "/" + rest;
        return prefix + "/net/" + scheme + "/" + origin->substr(scheme.size() + 3) + rest;
    }
    std::string rest;
    if (auto file = filePathOf(url, rest)) {
        std::error_code ec;
        if (auto p = serverPathOf(*file, fs::is_directory(*file, ec))) return prefix + *p + rest;
    }
    // Other schemes, and files outside both roots, cannot be shown.
    return "";
}

std::string UrlMap::mediaSource(const std::string& url) const {
    if (originOf(url)) return url;
    if (!startsWith(lower(url.substr(0, 8)), "file:///")) return "";
    return urlSource(url);
}

std::string UrlMap::appUrl(const std::string& ownUrl) const {
    // An isolated page's addresses stand below its sandbox root.
    auto below = splitSandbox(std::string_view(ownUrl).substr(0, ownUrl.find_first_of("?#")));
    // Stripping "/sandbox/<key>" leaves the server path the page would have without it.
    const std::string pageUrl = below ? ownUrl.substr(sandboxRoot(below->key).size()) : ownUrl;
    auto cut = pageUrl.find_first_of("?#");
    std::string path = pageUrl.substr(0, cut);
    std::string rest = cut == std::string::npos ? "" : pageUrl.substr(cut);
    // The HTML of a web view stands at its base folder; its query is ours.
    if (startsWith(rest, "?qbpage=")) {
        auto hash = rest.find('#');
        rest = hash == std::string::npos ? "" : rest.substr(hash);
    }
    for (auto [root, prefix] : {std::pair{&bundle_, std::string("/bundle")}, std::pair{&home_, std::string("/home")}}) {
        // The path must be exactly the prefix or the prefix plus a slash, so "/bundlex" matches
        // neither root.
        if (path != prefix && !startsWith(path, prefix + "/")) continue;
        auto segments = splitUrlPath(path.substr(prefix.size()));
        if (!segments) return pageUrl;
        fs::path p = *root;
        for (auto& s : *segments) p /= s;
        std::string url = fileUrlOf(p);
        // A trailing slash stays, so a folder stays a folder.
        if (path.back() == '/') url += "/";
        return url + rest;
    }
    if (startsWith(path, "/net/")) {
        auto schemeEnd = path.find('/', 5);
        if (schemeEnd == std::string::npos) return pageUrl;
        std::string scheme = path.substr(5, schemeEnd - 5);
        if (scheme != "http" && scheme != "https") return pageUrl;
        auto hostEnd = path.find('/', schemeEnd + 1);
        std::string host = path.substr(schemeEnd + 1,
                                       hostEnd == std::string::npos ? std::string::npos : hostEnd - schemeEnd - 1);
        std::string tail = hostEnd == std::string::npos ? "/" : path.substr(hostEnd);
        return scheme + "://" + host + tail + rest;
    }
    return pageUrl;
}

std::string UrlMap::rewriteFileUrls(std::string html, std::string_view sandboxRoot, std::string_view origin) const {
    std::string start = std::string(origin) + std::string(sandboxRoot);
    // The home is replaced before the bundle, so when one root lies inside the other, a URL under
    // both maps to /home/, unlike in serverPathOf.
    for (auto [root, folder] : {std::pair{&home_, std::string("/home/")}, std::pair{&bundle_, std::string("/bundle/")}}) {
        if (root->empty()) continue;
        std::string prefix = start + folder;
        std::string plain = "file://" + root->string() + "/";
        replaceAll(html, plain, prefix);
        std::string spaced = plain;
        // This form writes spaces as "%20" and is tried only when the root has spaces.
        replaceAll(spaced, " ", "%20");
        if (spaced != plain) replaceAll(html, spaced, prefix);
        std::string encoded = fileUrlOf(*root) + "/";
        // The fully encoded form is tried only when it differs from both forms above.
        if (encoded != plain && encoded != spaced) replaceAll(html, encoded, prefix);
    }
    return html;
}

}  // namespace web
