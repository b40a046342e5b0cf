#pragma once
// Where the servers are: the API server, the update centre, the verification server and the
// maker's web site (news, product and download pages, videos). Their base URLs are settings: the bundle's information list gives them, the program's options (or a
// test) override them. Arguments enter URLs one path segment or query value at a time, percent-encoded,
// so that a "/" or "?" inside a value never changes the request.
#include <initializer_list>
#include <string>
#include <string_view>

class ServerApi {
public:
    // Keys of "Info.plist" holding the default base URLs.
    static constexpr const char* kApiBaseKey = "QBApiBaseURL";
    static constexpr const char* kUpdateBaseKey = "QBUpdateBaseURL";
    static constexpr const char* kVerifyBaseKey = "QBVerifyBaseURL";
    static constexpr const char* kSiteBaseKey = "QBSiteBaseURL";

    // The API server's base, ending in "api/"; the update centre's, ending in "api/"; the
    // verification server's, ending in "/". An override wins over the bundle's value.
    static std::string apiBaseUrl();
    static std::string updateBaseUrl();
    static std::string verifyBaseUrl();
    static std::string siteBaseUrl();  // ends in "/"
    // The API server's root, where its pictures lie: the base without the "api/" it ends in.
    static std::string apiRootUrl();
    static void setApiBaseUrl(std::string url);
    static void setUpdateBaseUrl(std::string url);
    static void setVerifyBaseUrl(std::string url);
    static void setSiteBaseUrl(std::string url);
    // Forgets the overrides (tests).
    static void reset();

    // The format with each "%@" replaced by the next argument, percent-encoded as one segment (a
    // whole "." or ".." too, which would otherwise be read as a step in the path).
    // Missing arguments leave "%@" empty; extra ones are ignored.
    static std::string formatPath(std::string_view format, std::initializer_list<std::string_view> args = {});
    // A base URL followed by formatPath(format, args).
    static std::string apiUrl(std::string_view format, std::initializer_list<std::string_view> args = {});
    static std::string updateUrl(std::string_view format, std::initializer_list<std::string_view> args = {});
    static std::string verifyUrl(std::string_view format, std::initializer_list<std::string_view> args = {});
    // An address of the site: one with a scheme ("http:", "mailto:", any) as it stands; any other
    // is a path below the site's base (leading "/" dropped), since a bundle list cannot know the
    // port the site is served on.
    static std::string siteUrl(std::string_view address);
};
