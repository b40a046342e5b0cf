#pragma once
// Settings of the account screens, from the bundle's "Info.plist" unless overridden (the program's
// options, tests): the maker's mobile site, the customer-service number of the feedback greeting,
// and the mail-provider table of the e-mail verification.
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"

class AccountSettings {
public:
    static constexpr const char* kMobileSiteKey = "QBMobileSiteURL";
    static constexpr const char* kServiceNumberKey = "QBServiceNumber";
    static constexpr const char* kMailProvidersKey = "QBMailProviders";

    // Ends in "/"; the bundle's value is an address of the maker's site (ServerApi::siteUrl).
    static std::string mobileSiteUrl();
    static std::string serviceNumber();
    // {"mailDomains": [...], "mailWords": [...], "wwwDomains": [...], "pageDomain": "...",
    //  "page": "...", "fallback": "...", "manyStepMark": "..."}
    static os::Value mailProviders();

    static void setMobileSiteUrl(std::string url);
    static void setServiceNumber(std::string number);
    static void setMailProviders(os::Value table);
    static void reset();

    // The class of a mail domain: 1 web mail at "mail." + domain, 2 at "www." + domain, 3 the
    // provider's own page, 0 the fallback page.
    static int emailType(const std::string& domain);
    // The web-mail page of an address: the part after its first "@" (the whole text without one)
    // decides. A class 1 or 2 host is built only from a domain of letters, digits, dots and
    // hyphens; any other opens the fallback page.
    static std::string webMailUrl(const std::string& email);
    // Whether a web-mail address is the provider that loads in many steps.
    static bool loadsInManySteps(const std::string& url);
};
