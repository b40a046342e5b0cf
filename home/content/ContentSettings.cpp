/*
 * Reads each content setting from the bundle's info values with a built-in fallback. Page
 * addresses are resolved through ServerApi::siteUrl, and the share-service bases get a trailing
 * slash. Nothing is cached: every call reads the bundle again.
 */
#include "home/content/ContentSettings.h"

#include "core/net/ServerApi.h"
#include "platform/os/Bundle.h"

namespace {

// An absent key or a value that is not a string gives the fallback, so a number stored under a
// text key is ignored.
std::string text(const char* key, const char* fallback) {
    auto v = os::Bundle::infoValue(key);
    return v.isString() ? v.str() : fallback;
}

std::string site(const char* key, const char* fallback) { return ServerApi::siteUrl(text(key, fallback)); }

// A service's base, to which its page's path is added.
std::string folder(std::string url) {
    // Ensures the base ends in "/", so "x/sina" becomes "x/sina/" before a page name is appended.
    // An empty address stays empty.
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

}  // namespace

namespace ContentSettings {

std::string newsSiteURL() { return site("QBNewsSiteURL", "news.html"); }
std::string productSiteURL() { return site("QBProductSiteURL", "product.html"); }
std::string downloadPageURL() { return site("QBDownloadPageURL", "download.html"); }
std::string sinaWeiboURL() { return folder(site("QBSinaWeiboURL", "share/sina/")); }
std::string tencentWeiboURL() { return folder(site("QBTencentWeiboURL", "share/tencent/")); }
std::string shareText() {
    return text("QBShareText", "我正在使用TarnwellVelmoraiPhone版，非常好用，快去下载体验吧，下载地址：");
}
std::string mailSubject() { return text("QBShareMailSubject", "TarnwellVelmoraiPhone版"); }
std::string mailRecipient() { return text("QBShareMailRecipient", ""); }
std::vector<std::string> mailCopyRecipients() {
    std::vector<std::string> out;
    // Items that are not strings are skipped, so the result holds only the text entries, in stored
    // order.
    const os::Value list = os::Bundle::infoValue("QBShareMailCopyRecipients");
    for (const auto& v : list.items())
        if (v.isString()) out.push_back(v.str());
    return out;
}

}  // namespace ContentSettings
