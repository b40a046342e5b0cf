#pragma once
// The content screens' settings, from the bundle's Info.plist: the maker's site pages (addresses
// without a scheme lie below the site, ServerApi::siteUrl), the share texts, the mail recipients
// and the microblog share services.
#include <string>
#include <vector>

namespace ContentSettings {

std::string newsSiteURL();      // "QBNewsSiteURL"
std::string productSiteURL();   // "QBProductSiteURL"
std::string downloadPageURL();  // "QBDownloadPageURL"
// The share services' bases; their pages "share/share.php" and "index.php" follow.
std::string sinaWeiboURL();                     // "QBSinaWeiboURL"
std::string tencentWeiboURL();                  // "QBTencentWeiboURL"
std::string shareText();                        // "QBShareText": the recommendation, the address follows
std::string mailSubject();                      // "QBShareMailSubject"
std::string mailRecipient();                    // "QBShareMailRecipient"
std::vector<std::string> mailCopyRecipients();  // "QBShareMailCopyRecipients"

}  // namespace ContentSettings
