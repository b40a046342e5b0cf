// The page server's handling of what a request names: URL paths (split, decoded, resolved inside
// a folder), the app's and the page's addresses of each other, the sandbox root, the page query,
// hosts, origins and cookies. Whatever the bytes, no file outside the folder is named, no path
// segment escapes, and what is accepted has the shape the server relies on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/os/Paths.h"
#include "platform/os/Value.h"
#include "platform/web/RequestGate.h"
#include "platform/web/SafePath.h"
#include "platform/web/UrlMap.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 8123;

// One folder for the whole run: "served/" with a file and a link out of it, "secret" beside it.
const fs::path& scratch() {
    static const os::TempDir dir("qbank-fuzz-pageserver-");
    static const bool made = [] {
        std::error_code ec;
        fs::create_directories(dir.path() / "served" / "a b", ec);
        std::ofstream(dir.path() / "served" / "a b" / "pic.png") << "png";
        std::ofstream(dir.path() / "secret") << "secret";
        fs::create_symlink(dir.path() / "secret", dir.path() / "served" / "out", ec);
        return true;
    }();
    if (!made || dir.path().empty()) std::abort();
    return dir.path();
}

void require(bool ok) {
    if (!ok) std::abort();
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fs::path& dir = scratch();

    // Paths: no segment is ".", "..", or holds a separator or NUL; a file resolved lies inside.
    if (auto segments = web::splitUrlPath(text))
        for (const auto& s : *segments)
            require(!s.empty() && s != "." && s != ".." && s.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos);
    if (auto file = web::resolveInside(dir / "served", text)) {
        require(web::isInside(fs::canonical(dir / "served"), *file));
        require(file->filename() != "secret");
    }

    // Addresses: a sandbox root stands for nothing else, and an isolated page's addresses map
    // to the app as the page's own do.
    web::UrlMap map(dir / "served", dir / "home");
    if (auto below = web::UrlMap::splitSandbox(text)) {
        require(startsWith(below->rest, "/") && !below->key.empty() && below->key.find('/') == std::string::npos);
        require(web::UrlMap::sandboxRoot(below->key) + below->rest == text);
        // (The root is taken off once: a root twice over is no address of the server's.)
        if (!web::UrlMap::splitSandbox(below->rest)) require(map.appUrl(text) == map.appUrl(below->rest));
    }
    (void)map.appUrl(text);
    (void)map.urlSource(text);
    (void)map.folderOf(text);
    (void)map.rewriteFileUrls(text, "/sandbox/k3y");
    if (auto origin = web::UrlMap::originOf(text)) require(startsWith(*origin, "http://") || startsWith(*origin, "https://"));
    if (web::UrlMap::pageOfQuery(text))
        require(std::count(text.begin(), text.end(), '.') == 1 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }));

    // Requests: a host accepted is this server's; cookie values are parts of the header.
    if (web::isOwnHost(text, kPort)) require(text == "127.0.0.1:8123" || text.size() == std::string("localhost:8123").size());
    for (auto value : web::cookieValues(text, "qbank_token_8123")) {
        require(value.data() >= text.data() && value.data() + value.size() <= text.data() + text.size());
        require(value.find(';') == std::string_view::npos);
    }
    auto newline = text.find('\n');
    if (newline != std::string::npos) {
        std::string_view origin(text.data(), newline), site(text.data() + newline + 1, text.size() - newline - 1);
        if (web::fromOwnOrigin(origin, site, "127.0.0.1:8123", true)) require(site.empty() || site == "same-origin");
    }
    // The content origin never serves a window of its own or a worker, nor a page of another origin.
    if (web::isContentLoad(text)) require(text != "document" && text.find("worker") == std::string::npos);
    if (web::fromContentFrame(text)) require(text.empty() || text == "null");
    if (web::isTabName(text)) require(text.size() >= 8 && text.size() <= 64);
    (void)os::jsonDepthWithin(text, 4);
    return 0;
}
