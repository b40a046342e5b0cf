/*
 * Parses URLs with libcurl's URL API and keeps the cookie list under one mutex. setFromHeader
 * reads one Set-Cookie value, checks its Domain against the replying host, fills in the default
 * path and the expiry, then replaces, removes or appends by name, domain and path. headerFor and
 * cookies filter that list by expiry, host, path and scheme. Expiry is wall-clock seconds checked
 * on each call, so an expired cookie stays stored until replaced, but it is never sent or listed.
 * Without libcurl, parseUrl fails, so nothing is stored or sent.
 */
#include "platform/os/HttpCookieJar.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include "platform/os/Curl.h"

namespace os {

namespace {

struct UrlParts {
    std::string scheme, host, path;
};

// None for a URL libcurl does not take (or without libcurl, when no request can go either).
std::optional<UrlParts> parseUrl(std::string_view url) {
    const curl::Library* lib = curl::library();
    CURLU* u = lib ? lib->url() : nullptr;
    if (!u) return std::nullopt;
    std::optional<UrlParts> out;
    // url_set needs a terminated C string, hence the copy; out is filled only when scheme, host
    // and path all read.
    if (lib->url_set(u, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *path = nullptr;
        if (lib->url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            lib->url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && lib->url_get(u, CURLUPART_PATH, &path, 0) == CURLUE_OK) {
            out = UrlParts{scheme, host, path};
            // Host and scheme are lowered so they compare with the lower-case stored domain and
            // with "https".
            for (auto& c : out->host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (auto& c : out->scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        lib->free(scheme);
        lib->free(host);
        lib->free(path);
    }
    lib->url_cleanup(u);
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isIpAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos || host.find('[') != std::string_view::npos) return true;
    return !host.empty() && std::all_of(host.begin(), host.end(),
                                        [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// The host is the domain or lies under it (names only: an address matches itself alone).
bool domainMatch(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    if (isIpAddress(host) || host.size() <= domain.size()) return false;
    // Host "api.example.com" against "example.com": the suffix matches and the character before it
    // is '.', so true; "badexample.com" fails the dot test.
    return host.substr(host.size() - domain.size()) == domain && host[host.size() - domain.size() - 1] == '.';
}

bool pathMatch(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
    // Cookie path "/docs" matches "/docs/x" but not "/docsx"; "/docs/" matches "/docs/x" through
    // its trailing slash.
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// "/a/b/c" gives "/a/b"; "/a", "" or a path not starting with '/' gives "/".
std::string defaultPath(std::string_view uriPath) {
    if (uriPath.empty() || uriPath.front() != '/') return "/";
    auto last = uriPath.rfind('/');
    if (last == 0) return "/";
    return std::string(uriPath.substr(0, last));
}

double wallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// A cookie without expires is a session cookie and never counts as expired here.
bool expired(const HttpCookie& c, double now) { return c.expires && *c.expires <= now; }

bool sentTo(const HttpCookie& c, const std::string& host) {
    return c.hostOnly ? host == c.domain : domainMatch(host, c.domain);
}

}  // namespace

void HttpCookieJar::setFromHeader(std::string_view setCookie, std::string_view url) {
    auto origin = parseUrl(url);
    if (!origin || origin->host.empty()) return;
    double now = wallNow();

    auto semi = setCookie.find(';');
    std::string_view pair = setCookie.substr(0, semi);
    std::string_view rest = semi == std::string_view::npos ? std::string_view{} : setCookie.substr(semi + 1);
    auto eq = pair.find('=');
    // A first pair without '=' drops the whole header, attributes included.
    if (eq == std::string_view::npos) return;
    HttpCookie c;
    c.name = trim(pair.substr(0, eq));
    c.value = trim(pair.substr(eq + 1));
    if (c.name.empty()) return;

    std::optional<double> expires, maxAge;
    std::string domain, path;
    while (!rest.empty()) {
        auto next = rest.find(';');
        std::string_view attr = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        auto aeq = attr.find('=');
        std::string key = lower(trim(attr.substr(0, aeq)));
        std::string_view val = aeq == std::string_view::npos ? std::string_view{} : trim(attr.substr(aeq + 1));
        if (key == "expires") {
            const curl::Library* lib = curl::library();
            // getdate gives -1 for a date it cannot read, which leaves the cookie a session cookie
            // unless Max-Age sets one.
            time_t t = lib ? lib->getdate(std::string(val).c_str(), nullptr) : -1;
            if (t != -1) expires = static_cast<double>(t);
        } else if (key == "max-age") {
            long long n = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), n);
            // Max-Age counts only when the whole value is an integer: "10s" or an empty value is
            // ignored.
            if (ec == std::errc() && p == val.data() + val.size() && !val.empty()) maxAge = static_cast<double>(n);
        } else if (key == "domain") {
            while (!val.empty() && val.front() == '.') val.remove_prefix(1);
            domain = lower(val);
        } else if (key == "path") {
            // A Path not starting with '/' is ignored, and the default path from the URL is used
            // instead.
            path = val.empty() || val.front() != '/' ? std::string() : std::string(val);
        } else if (key == "secure") {
            c.secure = true;
        }
    }

    if (domain.empty()) {
        c.domain = origin->host;
    } else {
        // A Domain the host does not lie under, or a bare top-level name, would let one site set
        // cookies for others.
        if (!domainMatch(origin->host, domain)) return;
        // A Domain without a dot is accepted only when it equals the host itself, such as
        // "localhost".
        if (domain.find('.') == std::string::npos && domain != origin->host) return;
        c.domain = domain;
        c.hostOnly = false;
    }
    c.path = path.empty() ? defaultPath(origin->path) : path;
    // Max-Age wins over Expires; zero or below sets the expiry one second in the past, so the
    // cookie counts as expired and deletes a stored copy.
    if (maxAge)
        c.expires = *maxAge <= 0 ? now - 1 : now + *maxAge;
    else
        c.expires = expires;

    std::lock_guard lock(mutex_);
    // A cookie is identified by name, domain and path together, so the same name under another
    // path is kept as a separate cookie.
    auto same = std::find_if(cookies_.begin(), cookies_.end(),
                             [&](const HttpCookie& o) { return o.name == c.name && o.domain == c.domain && o.path == c.path; });
    if (expired(c, now)) {
        if (same != cookies_.end()) cookies_.erase(same);
    } else if (same != cookies_.end()) {
        *same = std::move(c);  // keeps its place: the first-arrived order is the jar's order
    } else {
        cookies_.push_back(std::move(c));
    }
}

std::string HttpCookieJar::headerFor(std::string_view url) const {
    auto target = parseUrl(url);
    if (!target) return {};
    double now = wallNow();
    std::vector<const HttpCookie*> chosen;
    std::lock_guard lock(mutex_);
    for (const auto& c : cookies_) {
        if (expired(c, now) || !sentTo(c, target->host) || !pathMatch(target->path, c.path)) continue;
        if (c.secure && target->scheme != "https") continue;
        chosen.push_back(&c);
    }
    // A stable sort keeps the arrival order among cookies whose paths have the same length.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const HttpCookie* a, const HttpCookie* b) { return a->path.size() > b->path.size(); });
    std::string out;
    for (const auto* c : chosen) {
        if (!out.empty()) out += "; ";
        out += c->name + "=" + c->value;
    }
    return out;
}

std::vector<HttpCookie> HttpCookieJar::cookies(std::string_view host) const {
    // The host is lowered because stored domains are lower case; an empty host selects every
    // unexpired cookie.
    std::string h = lower(host);
    double now = wallNow();
    std::vector<HttpCookie> out;
    std::lock_guard lock(mutex_);
    for (const auto& c : cookies_)
        if (!expired(c, now) && (h.empty() || sentTo(c, h))) out.push_back(c);
    return out;
}

void HttpCookieJar::clear() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

}  // namespace os
