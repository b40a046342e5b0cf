/*
 * Checks on request headers for the UI server's gate, each a stateless function of header values
 * passed as string views, plus a source of random keys.
 */
#include "platform/web/RequestGate.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include "platform/os/Encoding.h"

namespace web {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool isOwnHost(std::string_view host, int port) {
    auto colon = host.rfind(':');
    if (colon == std::string_view::npos || port <= 0) return false;
    if (host.substr(colon + 1) != std::to_string(port)) return false;
    auto name = host.substr(0, colon);
    return name == "127.0.0.1" || equalsIgnoringCase(name, "localhost");
}

std::vector<std::string_view> cookieValues(std::string_view header, std::string_view name) {
    std::vector<std::string_view> out;
    while (!header.empty()) {
        auto end = header.find(';');
        // Each ';'-separated pair is trimmed of spaces and tabs; names match case-sensitively and
        // pairs without '=' are skipped.
        auto pair = trimmed(header.substr(0, end));
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        auto eq = pair.find('=');
        if (eq == std::string_view::npos || trimmed(pair.substr(0, eq)) != name) continue;
        auto value = trimmed(pair.substr(eq + 1));
        // One pair of surrounding double quotes is taken off; the views point into header and live
        // only as long as its text.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Every cookie of that name is kept, in order, so a caller sees duplicates.
        out.push_back(value);
    }
    return out;
}

bool fromOwnOrigin(std::string_view origin, std::string_view fetchSite, std::string_view host, bool originRequired) {
    // An absent Sec-Fetch-Site passes; a present one must be exactly "same-origin".
    if (!fetchSite.empty() && fetchSite != "same-origin") return false;
    if (origin.empty()) return !originRequired;
    constexpr std::string_view scheme = "http://";
    return origin.substr(0, scheme.size()) == scheme && equalsIgnoringCase(origin.substr(scheme.size()), host);
}

bool isSubresource(std::string_view fetchDest) {
    // Anything else (document, iframe, frame, object, embed, and what browsers add later) is shown
    // as a document, or runs as one.
    for (std::string_view kind : {"", "empty", "image", "style", "script", "font", "audio", "video", "track"})
        if (fetchDest == kind) return true;
    return false;
}

bool isContentLoad(std::string_view fetchDest) {
    if (isSubresource(fetchDest)) return true;
    for (std::string_view kind : {"iframe", "frame", "object", "embed"})
        if (fetchDest == kind) return true;
    return false;
}

bool fromContentFrame(std::string_view origin) { return origin.empty() || origin == "null"; }

bool isTabName(std::string_view name) {
    return name.size() >= 8 && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::string randomKey() {
    std::random_device rd;
    std::string bytes;
    // Keeps the low byte of each of 16 draws, which hex-encode to 32 digits.
    for (int i = 0; i < 16; ++i) bytes += static_cast<char>(rd() & 0xFF);
    return os::hexString(bytes);
}

}  // namespace web
