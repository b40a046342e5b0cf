/*
 * Resolves the account screens' settings. Each comes from an override set at runtime when there is
 * one, and is otherwise read again from the bundle's info dictionary on every call. One mutex
 * guards the three overrides. emailType and webMailUrl read the table through mailProviders, so
 * each call takes its own snapshot. emailType classifies a domain against the table's lists, and
 * webMailUrl turns that class into a page address.
 */
#include "account/AccountSettings.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/net/ServerApi.h"
#include "platform/os/Bundle.h"

namespace {

// nullopt means not overridden; reset returns all three to that.
std::mutex gMutex;
std::optional<std::string> gMobile, gService;
std::optional<os::Value> gMail;

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string infoText(const char* key, const char* fallback) {
    auto v = os::Bundle::infoValue(key);
    // A missing, non-string or empty bundle value gives the fallback.
    return v.isString() && !v.str().empty() ? v.str() : fallback;
}

bool plainDomain(const std::string& d) {
    // Example: "a-b.cn" passes; "-a.cn", ".a.cn", "a.cn/x" and an empty text fail.
    return !d.empty() && d.size() <= 253 && d.front() != '.' && d.front() != '-' && std::all_of(d.begin(), d.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

bool listHas(const os::Value& list, const std::string& domain) {
    // Entries are lowercased before comparing; domain must already be lowercase, as emailType
    // passes it.
    for (const auto& v : list.items())
        if (lower(v.stringValue()) == domain) return true;
    return false;
}

}  // namespace

std::string AccountSettings::mobileSiteUrl() {
    std::lock_guard lock(gMutex);
    // The bundle names it below the maker's site, whose port it cannot know.
    std::string url = gMobile ? *gMobile : ServerApi::siteUrl(infoText(kMobileSiteKey, "mobile/"));
    // An override of "" stays empty; any other value gets one trailing slash added when it lacks
    // one.
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

std::string AccountSettings::serviceNumber() {
    std::lock_guard lock(gMutex);
    return gService ? *gService : infoText(kServiceNumberKey, "400-000-0000");
}

os::Value AccountSettings::mailProviders() {
    std::lock_guard lock(gMutex);
    if (gMail) return *gMail;
    auto v = os::Bundle::infoValue(kMailProvidersKey);
    // A bundle value that is not an object becomes an empty object, so every lookup in it finds
    // nothing and emailType returns 0.
    return v.isObject() ? v : os::Value::object();
}

void AccountSettings::setMobileSiteUrl(std::string url) {
    std::lock_guard lock(gMutex);
    gMobile = std::move(url);
}

void AccountSettings::setServiceNumber(std::string number) {
    std::lock_guard lock(gMutex);
    gService = std::move(number);
}

void AccountSettings::setMailProviders(os::Value table) {
    std::lock_guard lock(gMutex);
    gMail = std::move(table);
}

void AccountSettings::reset() {
    std::lock_guard lock(gMutex);
    gMobile.reset();
    gService.reset();
    gMail.reset();
}

int AccountSettings::emailType(const std::string& domainText) {
    const os::Value t = mailProviders();
    const std::string domain = lower(domainText);
    // The checks run in order and the first match wins: exact mail domain, then any mail word
    // inside the domain, then exact www domain, then the page domain. Example: with mailWords
    // ["mail"], "MyMail.net" lowercases to "mymail.net", contains "mail" and gives 1.
    if (listHas(t["mailDomains"], domain)) return 1;
    for (const auto& w : t["mailWords"].items())
        if (!w.stringValue().empty() && domain.find(lower(w.stringValue())) != std::string::npos) return 1;
    if (listHas(t["wwwDomains"], domain)) return 2;
    if (!t["pageDomain"].stringValue().empty() && lower(t["pageDomain"].stringValue()) == domain) return 3;
    return 0;
}

std::string AccountSettings::webMailUrl(const std::string& email) {
    auto at = email.find('@');
    // Only the first "@" splits: "a@b@c" gives "b@c", which plainDomain refuses.
    std::string domain = at == std::string::npos ? email : email.substr(at + 1);
    const os::Value t = mailProviders();
    const std::string fallback = t["fallback"].isString() ? t["fallback"].str() : "about:blank";
    int type = emailType(domain);
    // Classes 1 and 2 put the domain into a host name, so they fall back unless plainDomain
    // accepts it; class 3 uses the table's page as it is.
    if ((type == 1 || type == 2) && !plainDomain(domain)) return fallback;
    switch (type) {
        case 1: return "http://mail." + lower(domain) + "/";
        case 2: return "http://www." + lower(domain) + "/";
        case 3: return t["page"].stringValue();
        default: return fallback;
    }
}

bool AccountSettings::loadsInManySteps(const std::string& url) {
    std::string mark = mailProviders()["manyStepMark"].stringValue();
    // An empty or missing mark never matches.
    return !mark.empty() && lower(url).find(lower(mark)) != std::string::npos;
}
