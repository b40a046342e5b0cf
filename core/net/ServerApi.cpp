/*
 * Resolves the four server bases and builds request URLs from them. Each base is an override held
 * under one mutex, or else the bundle's information value for its key, or else a built-in loopback
 * default, with "/" appended when not empty. formatPath fills "%@" slots with encoded segments.
 * apiUrl, updateUrl and verifyUrl put their base in front of it, and siteUrl keeps addresses that
 * carry a scheme.
 */
#include "core/net/ServerApi.h"

#include <mutex>
#include <optional>

#include "platform/os/Bundle.h"
#include "platform/os/HttpClient.h"

namespace {

// Guards the four override slots: the getters hold it across pick, and the setters and reset hold
// it while writing.
std::mutex gMutex;
std::optional<std::string> gApi, gUpdate, gVerify, gSite;

std::string withSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

// Callers hold gMutex. A stored override is returned as it is, already slashed by set. A bundle
// value that is not a non-empty string gives way to the fallback.
std::string pick(const std::optional<std::string>& override, const char* key, const char* fallback) {
    if (override) return *override;
    auto v = os::Bundle::infoValue(key);
    return withSlash(v.isString() && !v.str().empty() ? v.str() : fallback);
}

void set(std::optional<std::string>& slot, std::string url) {
    std::lock_guard lock(gMutex);
    slot = withSlash(std::move(url));
}

}  // namespace

std::string ServerApi::apiBaseUrl() {
    std::lock_guard lock(gMutex);
    return pick(gApi, kApiBaseKey, "http://127.0.0.1:8090/api/");
}

std::string ServerApi::apiRootUrl() {
    std::string base = apiBaseUrl();
    constexpr std::string_view kApi = "api/";
    if (base.size() >= kApi.size() && base.compare(base.size() - kApi.size(), kApi.size(), kApi) == 0)
        base.resize(base.size() - kApi.size());
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string ServerApi::updateBaseUrl() {
    std::lock_guard lock(gMutex);
    return pick(gUpdate, kUpdateBaseKey, "http://127.0.0.1:8091/api/");
}

std::string ServerApi::verifyBaseUrl() {
    std::lock_guard lock(gMutex);
    return pick(gVerify, kVerifyBaseKey, "http://127.0.0.1:8117/");
}

std::string ServerApi::siteBaseUrl() {
    std::lock_guard lock(gMutex);
    return pick(gSite, kSiteBaseKey, "http://127.0.0.1:8090/site/");
}

void ServerApi::setApiBaseUrl(std::string url) { set(gApi, std::move(url)); }
void ServerApi::setUpdateBaseUrl(std::string url) { set(gUpdate, std::move(url)); }
void ServerApi::setVerifyBaseUrl(std::string url) { set(gVerify, std::move(url)); }
void ServerApi::setSiteBaseUrl(std::string url) { set(gSite, std::move(url)); }

void ServerApi::reset() {
    std::lock_guard lock(gMutex);
    gApi.reset();
    gUpdate.reset();
    gVerify.reset();
    gSite.reset();
}

// Example: ("a/%@/%@", {"x", ".."}) gives "a/" + percentEncode("x") + "/%2E%2E".
std::string ServerApi::formatPath(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            // A segment "." or ".." would be folded away by the HTTP client: its dots go escaped.
            if (arg != args.end()) {
                std::string_view value = *arg++;
                out += value == "." ? "%2E" : value == ".." ? "%2E%2E" : os::percentEncode(value);
            }
            // Skips the "@" of the pair; a lone "%", or a "%" that ends the format, is copied as
            // text.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string ServerApi::apiUrl(std::string_view format, std::initializer_list<std::string_view> args) {
    return apiBaseUrl() + formatPath(format, args);
}

std::string ServerApi::updateUrl(std::string_view format, std::initializer_list<std::string_view> args) {
    return updateBaseUrl() + formatPath(format, args);
}

std::string ServerApi::verifyUrl(std::string_view format, std::initializer_list<std::string_view> args) {
    return verifyBaseUrl() + formatPath(format, args);
}

std::string ServerApi::siteUrl(std::string_view address) {
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    size_t i = 0;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!address.empty() && alpha(address[0])) {
        while (i < address.size() && (alpha(address[i]) || (address[i] >= '0' && address[i] <= '9') || address[i] == '+' ||
                                      address[i] == '-' || address[i] == '.'))
            ++i;
        // Example: "mailto:x" is kept as it stands. "news/a:b" stops at "/" and "1a:" fails the
        // first-letter test, so both become paths.
        if (i < address.size() && address[i] == ':') return std::string(address);
    }
    while (!address.empty() && address.front() == '/') address.remove_prefix(1);
    return siteBaseUrl() + std::string(address);
}
