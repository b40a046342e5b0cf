#pragma once
// Between the app's URLs and the page's. Web views are given HTML with a base URL in the bundle
// (file URLs), file URLs of the app home (cached pictures) and http(s) URLs; the page loads
// everything from the UI server:
//   the bundle's files          /bundle/<path>
//   the app home's files        /home/<path>
//   an http(s) page             /net/<scheme>/<host[:port]>/<path>   (fetched by the server)
//   the HTML a web view holds   <its base folder as above>/?qbpage=<view>.<load>
// so relative resources of a page resolve where its base URL says. Pages shown in the content
// origin (in a sandboxed frame of an opaque origin, which is sent no cookie: isolated pages, pages
// from the network) load all this there below /sandbox/<key>/, a key of their load's own standing
// in for the cookie, for reading only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace web {

class UrlMap {
public:
    UrlMap(std::filesystem::path bundle, std::filesystem::path home);

    // Where the page loads the HTML a web view was given; a content page's below its sandbox
    // root ("/sandbox/<key>").
    std::string htmlSource(const std::string& baseURL, std::uint64_t viewId, std::uint64_t loadId,
                           std::string_view sandboxRoot = {}) const;
    // Where the page loads a URL a web view was given; empty when the page cannot show it.
    std::string urlSource(const std::string& url, std::string_view sandboxRoot = {}) const;
    // The server folder ("/bundle/css/", "/home/x/") of a file URL of the bundle or the home: the
    // folder it names, or the one its file lies in; nothing for other URLs.
    std::optional<std::string> folderOf(const std::string& url) const;
    // Where the page plays a video: http(s) addresses as they are (from their server), file URLs of
    // the bundle and the home as the server's paths; empty for anything else.
    std::string mediaSource(const std::string& url) const;
    // The app's URL for a URL a page navigated to (the server's own given from its path on).
    std::string appUrl(const std::string& pageUrl) const;
    // File URLs of the bundle and the home written in a page, as the page can load them; with an
    // origin ("http://host:port") as whole addresses (a policy names sources so).
    std::string rewriteFileUrls(std::string html, std::string_view sandboxRoot = {}, std::string_view origin = {}) const;

    // "/sandbox/<key>", the root of what one content page loads.
    static std::string sandboxRoot(std::string_view key);
    // The key (letters and digits) and the rest ("/bundle/…") of a path below a sandbox root, or nothing.
    struct SandboxPath {
        std::string key;
        std::string rest;
    };
    static std::optional<SandboxPath> splitSandbox(std::string_view path);

    // Whether a server path (its query gone) names a file of the bundle or the home.
    static bool isFolderFile(std::string_view path) { return path.starts_with("/bundle/") || path.starts_with("/home/"); }

    // "scheme://host[:port]" of an http(s) URL, lower case; nothing for other URLs.
    static std::optional<std::string> originOf(const std::string& url);
    // The view and load of a "?qbpage=<view>.<load>" query.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> pageOfQuery(const std::string& value);

    const std::filesystem::path& bundle() const { return bundle_; }
    const std::filesystem::path& home() const { return home_; }

private:
    // The server path of a file path below the bundle or the home; nothing elsewhere.
    std::optional<std::string> serverPathOf(const std::filesystem::path& file, bool directory) const;
    std::filesystem::path bundle_, home_;
};

}  // namespace web
