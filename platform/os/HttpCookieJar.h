#pragma once
// The session's cookies: stored from Set-Cookie replies, sent by domain and path, kept in the
// order they first arrived. Safe to use from any thread.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, without a leading dot
    std::string path;
    bool hostOnly = true;           // no Domain attribute: sent to exactly that host
    bool secure = false;            // sent over https only
    std::optional<double> expires;  // seconds since 1970; none for a session cookie
};

class HttpCookieJar {
public:
    // Stores (or replaces, or with a past expiry removes) the cookie of one Set-Cookie header
    // value received in reply to url. A cookie whose Domain does not cover the host is dropped.
    void setFromHeader(std::string_view setCookie, std::string_view url);
    // The "Cookie" header value for a request to url: matching cookies, longer paths first,
    // then in the order they arrived; empty when none matches.
    std::string headerFor(std::string_view url) const;
    // Cookies that a request to host would carry by domain (any path), in the order they
    // arrived; every cookie when host is empty. Expired cookies are left out.
    std::vector<HttpCookie> cookies(std::string_view host = {}) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<HttpCookie> cookies_;
};

}  // namespace os
