#include "platform/web/UiServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/os/ListenThread.h"
#include "platform/os/Bundle.h"
#include "platform/os/Encoding.h"
#include "platform/os/FileRanges.h"
#include "platform/os/HttpClient.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/StartGate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/BrowserEngine.h"
#include "platform/web/Channel.h"
#include "platform/web/FontFile.h"
#include "platform/web/InputApplier.h"
#include "platform/web/PageAudio.h"
#include "platform/web/PageHttpServer.h"
#include "platform/web/PagePolicy.h"
#include "platform/web/PagePreload.h"
#include "platform/web/RequestGate.h"
#include "platform/web/SafePath.h"
#include "platform/web/TreeWriter.h"
#include "platform/web/UrlMap.h"

#ifndef QB_WEB_PAGE_DIR
#define QB_WEB_PAGE_DIR ""
#endif

namespace web {

namespace fs = std::filesystem;

namespace {

// The socket a request came on: the one whose two ends are the request's addresses (the HTTP
// library hands handlers no socket). -1 when none matches.
int connectionSocket(const httplib::Request& req) {
    auto portOf = [](const sockaddr_storage& a) -> int {
        if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
        if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
        return -1;
    };
    auto hostOf = [](const sockaddr_storage& a) -> std::string {
        char text[INET6_ADDRSTRLEN] = "";
        if (a.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
        if (a.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
        return text;
    };
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end || fd == dirfd(dir)) continue;
        struct stat st;
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port && hostOf(peer) == req.remote_addr) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// The page's own policy: its scripts and styles come from the server, frames only from it and from
// its content origin (by either name the page may be opened at).
std::string pagePolicyFor(int contentPort) {
    const std::string content = std::to_string(contentPort);
    return "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; font-src 'self'; "
           "frame-src 'self' http://127.0.0.1:" +
           content + " http://localhost:" + content +
           "; connect-src 'self'; media-src 'self' http: https:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";
}

// What one request may carry: the page sends a few events at a time, each flat; a photo the user
// chose for a picker may be longer.
constexpr size_t kMaxBodyBytes = 1 << 20;
constexpr size_t kMaxPickBytes = 10 << 20;
// A site's page or picture the server fetches for a web view is held whole before it is answered,
// by one of the content origin's threads: a page's HTML is tens of KB and a photo a few MB, and
// what goes on past this is neither. (Its time is UiServerOptions::siteFetchTimeout.)
constexpr std::uint64_t kMaxSiteBytes = std::uint64_t{8} << 20;
// Seconds without a byte from the site after which its fetch fails, before its whole time is out.
constexpr double kSiteSilenceSeconds = 15;
// The content origin's threads: each may wait on a slow site for a whole fetch's time, and the
// browser asks for six at a time.
constexpr size_t kContentThreads = 16;
// A browser sends a few dozen headers, each line at most 8 KB (the HTTP library's own bound).
constexpr size_t kMaxHeaders = 100;
constexpr size_t kMaxEventsPerRequest = 1000;
constexpr int kMaxInputDepth = 4;

// What a web view shows in the UI's origin from the server's folders runs no script, unless it is
// an app-built page under its own policy.
constexpr const char* kContentPolicy = "sandbox allow-same-origin; frame-ancestors 'self'";

// The policy of what the content origin serves: framed only by the UI page (by either name) and by
// its own pages (a site page's frames), in an opaque origin (no cookie, nothing of the UI page).
// An isolated page runs its own script and may submit forms, which its bridge turns into
// navigations for the app; a page shown without script runs its bridge alone, by the nonce.
std::string contentPolicy(ui::WebPageForm form, const std::string& nonce, int uiPort) {
    const std::string port = std::to_string(uiPort);
    const std::string ancestors = "frame-ancestors 'self' http://127.0.0.1:" + port + " http://localhost:" + port;
    if (form == ui::WebPageForm::Isolated) return "sandbox allow-scripts allow-forms; " + ancestors;
    return "sandbox allow-scripts; script-src 'nonce-" + nonce + "'; " + ancestors;
}

// A refused request's answer: its reason, and the connection ends with it (it holds no thread).
httplib::Server::HandlerResponse refusal(httplib::Response& res, int status, const char* why) {
    res.status = status;
    res.set_header("Connection", "close");
    res.set_content(why, "text/plain");
    return httplib::Server::HandlerResponse::Handled;
}

// What every answer of either port says, and the first checks at either: a browser's count of
// headers, and the server's own name at that port (a rebound DNS name reaches the port too).
// True when refused.
bool refusedAtTheDoor(const httplib::Request& req, httplib::Response& res, int port) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    if (req.headers.size() > kMaxHeaders)
        refusal(res, 431, "Too many headers.\n");
    else if (!isOwnHost(req.get_header_value("Host"), port))
        refusal(res, 403, "Forbidden: not this server's address.\n");
    else
        return false;
    return true;
}

// Where the bridge of a content page goes: first in its head, so it runs before the page's own
// scripts.
size_t bridgePlace(const std::string& html) {
    auto find = [&](std::string_view tag) -> size_t {
        for (size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
            if (at + 1 + tag.size() > html.size()) return std::string::npos;
            bool same = true;
            for (size_t i = 0; i < tag.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(html[at + 1 + i])) == tag[i];
            char after = at + 1 + tag.size() < html.size() ? html[at + 1 + tag.size()] : '>';
            if (same && (after == '>' || std::isspace(static_cast<unsigned char>(after)))) {
                auto end = html.find('>', at);
                return end == std::string::npos ? std::string::npos : end + 1;
            }
        }
        return std::string::npos;
    };
    for (auto tag : {"head", "html", "!doctype"})
        if (auto at = find(tag); at != std::string::npos) return at;
    return 0;
}

// A content frame's own document that is not HTML (a picture, plain text, JSON) becomes a page
// showing it, so that its bridge runs there too (taps, the app's scripts, its load). Nothing for
// HTML and for what a page shows only as a resource.
std::optional<std::string> framePageFor(const std::string& contentType, const std::string& body, const std::string& src) {
    auto type = contentType.substr(0, contentType.find(';'));
    if (type.rfind("image/", 0) == 0)
        return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">"
               "<img src=\"" +
               os::escapeHtml(src) + "\" style=\"display:block;margin:0 auto\" alt=\"\"></body></html>";
    if (type == "text/plain" || type == "application/json")
        return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">"
               "<pre style=\"margin:0;white-space:pre-wrap;word-wrap:break-word\">" +
               os::escapeHtml(body) + "</pre></body></html>";
    return std::nullopt;
}

// The length a request's body declares: digits only, one header.
std::optional<std::uint64_t> contentLength(const httplib::Request& req) {
    if (req.get_header_value_count("Content-Length") != 1) return std::nullopt;
    const std::string v = req.get_header_value("Content-Length");
    if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(v);
}

bool sameText(const std::string& a, const std::string& b) {
    // Compared in constant time: the token is the only secret here.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string contentTypeOf(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                             {".htm", "text/html; charset=utf-8"},
                                                             {".js", "text/javascript; charset=utf-8"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".png", "image/png"},
                                                             {".jpg", "image/jpeg"},
                                                             {".jpeg", "image/jpeg"},
                                                             {".gif", "image/gif"},
                                                             {".bmp", "image/bmp"},
                                                             {".svg", "image/svg+xml"},
                                                             {".ico", "image/x-icon"},
                                                             {".wav", "audio/wav"},
                                                             {".mp3", "audio/mpeg"},
                                                             {".mp4", "video/mp4"},
                                                             {".m4v", "video/mp4"},
                                                             {".webm", "video/webm"},
                                                             {".ttf", "font/ttf"},
                                                             {".ttc", "font/collection"},
                                                             {".otf", "font/otf"},
                                                             {".woff", "font/woff"},
                                                             {".woff2", "font/woff2"},
                                                             {".json", "application/json"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".plist", "application/xml"},
                                                             {".xml", "application/xml"}};
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

std::string imageType(ui::Image::Format f) {
    switch (f) {
        case ui::Image::Format::Jpeg: return "image/jpeg";
        case ui::Image::Format::Gif: return "image/gif";
        case ui::Image::Format::Bmp: return "image/bmp";
        default: return "image/png";
    }
}

std::optional<std::string> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path programDir() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

const char* transitionName(ui::TransitionStyle s) {
    switch (s) {
        case ui::TransitionStyle::Push: return "push";
        case ui::TransitionStyle::Pop: return "pop";
        case ui::TransitionStyle::Present: return "present";
        case ui::TransitionStyle::Dismiss: return "dismiss";
        case ui::TransitionStyle::None: break;
    }
    return "none";
}

ui::WebViewNavigationType navigationType(const std::string& t) {
    if (t == "link") return ui::WebViewNavigationType::LinkClicked;
    if (t == "form") return ui::WebViewNavigationType::FormSubmitted;
    if (t == "back") return ui::WebViewNavigationType::BackForward;
    if (t == "reload") return ui::WebViewNavigationType::Reload;
    return ui::WebViewNavigationType::Other;
}

}  // namespace

struct UiServer::Impl : std::enable_shared_from_this<UiServer::Impl> {
    UiServerOptions opt;
    std::string token;
    std::string cookieName;
    std::string bridge;  // the content pages' bridge script, a function of the UI page's origin
    std::string pagePolicy;
    fs::path pageDir;
    // Connections wait for their requests without a thread; slow ones are dropped at a deadline.
    // Only a photo the user chose may take its time to come.
    PageHttpServer svr{[] {
        PageHttpLimits limits;
        limits.isUpload = [](std::string_view method, std::string_view path) {
            return method == "POST" && path.substr(0, 6) == "/pick/";
        };
        return limits;
    }()};
    os::Listening<PageHttpServer> listening;  // started without waiting: the address goes out at once
    // The content origin: the web views' pages a site or script the app did not write decides the
    // speed of, with connections and threads of their own, read only, opened by their pages' keys.
    PageHttpServer content{[] {
        PageHttpLimits limits;
        limits.threads = kContentThreads;
        return limits;
    }()};
    os::Listening<PageHttpServer> contentListening;
    int port = -1;
    int contentPort = -1;
    bool running = false;
    bool portTaken = false;

    Channel channel;
    std::unique_ptr<UrlMap> map;
    Assets assets;
    TreeWriter writer{assets};
    InputApplier input{[this](std::uint64_t id) { return writer.view(id); }};
    std::shared_ptr<BrowserEngine> engine;
    std::shared_ptr<PageAudio> audio = std::make_shared<PageAudio>(channel);

    // Main thread.
    std::weak_ptr<ui::Window> window;
    std::string lastTree;
    std::int64_t appliedSeq = 0;
    bool force = false;
    std::optional<std::chrono::steady_clock::time_point> inputArrived;  // of input no tree followed yet
    std::set<std::uint64_t> everDrawn;                                  // web views the connected page has drawn

    std::atomic<std::uint64_t> treesSent{0};
    std::atomic<std::size_t> lastTreeBytes{0};
    std::atomic<double> lastInputToTree{0};

    // Runs fn on the main loop while the server lives.
    template <class F>
    void onMain(F fn) {
        std::weak_ptr<Impl> weak = weak_from_this();
        os::RunLoop::main().post([weak, fn = std::move(fn)]() mutable {
            if (auto self = weak.lock(); self && self->running) fn(*self);
        });
    }

    bool authorized(const httplib::Request& req, const std::string& path) const;
    httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res);
    httplib::Server::HandlerResponse admitContent(const httplib::Request& req, httplib::Response& res);
    void routes();
    void serveGet(const httplib::Request& req, httplib::Response& res);
    void serveContent(const httplib::Request& req, httplib::Response& res);
    void serveEvents(const httplib::Request& req, httplib::Response& res);
    // A web view's page and what it loads: in the UI's origin (no scope), or in the content origin
    // below its sandbox key, no further than that key's scope. pageOrigin is the UI page's.
    void serveWebContent(const httplib::Request& req, const std::string& target, const std::string& sandboxKey,
                         const SandboxScope* scope, const std::string& pageOrigin, httplib::Response& res);
    void servePage(std::uint64_t view, std::uint64_t load, const std::string& sandboxKey, const SandboxScope* scope,
                   const std::string& pageOrigin, const std::string& nonce, httplib::Response& res);
    void serveFile(const fs::path& root, const std::string& rel, httplib::Response& res);
    // A file of the bundle or the home: HTML read whole (a content page gets its bridge), any
    // other file streamed, answering Range (a video seeks).
    void serveFolderFile(const fs::path& root, const std::string& rel, const httplib::Request& req, httplib::Response& res);
    void serveNet(const std::string& target, const SandboxScope& scope, httplib::Response& res);
    void pick(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    std::string withBridge(std::string html, const std::string& pageOrigin, const std::string& nonce) const;
    std::optional<std::string> fontBytes(const Assets::FontRef& font);

    // The font files as the page loads them (a collection's face cut out once).
    std::mutex fontMutex;
    std::map<std::string, std::string> fontCache;

    // Main thread.
    void onTurn();
    void sendTree(ui::Window& w);
    // The engine forgets the web views that went: whether the page still draws one of them.
    bool forgetGoneWebViews();
    void applyEvent(const os::Value& e);
};

bool UiServer::Impl::authorized(const httplib::Request& req, const std::string& path) const {
    // The printed address carries the token once; after that only the cookie of this port does.
    if (path == "/" && req.has_param("token")) return sameText(req.get_param_value("token"), token);
    for (size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        const std::string header = req.get_header_value("Cookie", i);
        for (auto value : cookieValues(header, cookieName))
            if (sameText(std::string(value), token)) return true;
    }
    return false;
}

httplib::Server::HandlerResponse UiServer::Impl::admit(const httplib::Request& req, httplib::Response& res) {
    if (refusedAtTheDoor(req, res, port)) return httplib::Server::HandlerResponse::Handled;
    auto refuse = [&res](int status, const char* why) { return refusal(res, status, why); };
    const std::string host = req.get_header_value("Host");
    const std::string path = req.target.substr(0, req.target.find('?'));
    if (!authorized(req, path)) return refuse(403, "Forbidden: open the address the app printed, with its token.\n");
    // Cookies ignore ports: a page of another local server gets the token cookie too. Only the
    // page's own origin may change the app's state (input, script answers, taking over the
    // stream) or read what the server holds; the user opening the address is the one exception.
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    const bool opened = site == "none" && req.method == "GET" && path == "/";
    if (!opened && !fromOwnOrigin(req.get_header_value("Origin"), site, host, req.method != "GET"))
        return refuse(403, "Forbidden: not from the app's page.\n");
    // A body says its length (each route bounds it).
    if (req.method == "POST" && (!contentLength(req) || req.has_header("Transfer-Encoding")))
        return refuse(411, "Length Required.\n");
    return httplib::Server::HandlerResponse::Unhandled;
}

httplib::Server::HandlerResponse UiServer::Impl::admitContent(const httplib::Request& req, httplib::Response& res) {
    if (refusedAtTheDoor(req, res, contentPort)) return httplib::Server::HandlerResponse::Handled;
    auto refuse = [&res](int status, const char* why) { return refusal(res, status, why); };
    // A second door to the app's files: nothing here but what a page's key opens, for reading, in
    // the app's page (no cookie counts, no event stream or input is served, no window of its own).
    if (req.method != "GET") return refuse(405, "Only GET here.\n");
    if (!UrlMap::splitSandbox(req.target.substr(0, req.target.find('?'))))
        return refuse(403, "Forbidden: nothing of the app is served here.\n");
    if (!isContentLoad(req.get_header_value("Sec-Fetch-Dest")) || !fromContentFrame(req.get_header_value("Origin")))
        return refuse(403, "Forbidden: only the app's web views load this.\n");
    return httplib::Server::HandlerResponse::Unhandled;
}

void UiServer::Impl::serveFile(const fs::path& root, const std::string& rel, httplib::Response& res) {
    if (!splitUrlPath(rel)) {
        res.status = 403;
        res.set_content("Refused: not a path inside this folder.\n", "text/plain");
        return;
    }
    auto file = resolveInside(root, rel);
    std::optional<std::string> body;
    if (file) body = readFile(*file);
    if (!body) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain");
        return;
    }
    res.set_content(std::move(*body), contentTypeOf(*file).c_str());
}

void UiServer::Impl::serveFolderFile(const fs::path& root, const std::string& rel, const httplib::Request& req,
                                     httplib::Response& res) {
    auto file = splitUrlPath(rel) ? resolveInside(root, rel) : std::nullopt;
    const std::string type = file ? contentTypeOf(*file) : "";
    if (!file || type.rfind("text/html", 0) == 0) return serveFile(root, rel, res);
    if (!os::serveFileRanges(req, res, *file, type)) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain");
    }
}

std::string UiServer::Impl::withBridge(std::string html, const std::string& pageOrigin, const std::string& nonce) const {
    std::string origin = os::Value(pageOrigin).toJson();
    const std::string open = nonce.empty() ? "<script>" : "<script nonce=\"" + nonce + "\">";
    html.insert(bridgePlace(html), open + bridge + "(" + origin + ");</script>");
    return html;
}

void UiServer::Impl::servePage(std::uint64_t view, std::uint64_t load, const std::string& sandboxKey, const SandboxScope* scope,
                               const std::string& pageOrigin, const std::string& nonce, httplib::Response& res) {
    auto page = engine->page(view, load);
    // A page of the content origin never loads in the UI's, nor below another page's key; nor one of
    // the UI's there.
    if (!page || (scope != nullptr) == page->sandboxKey.empty() ||
        (scope && (scope->viewId != view || scope->loadId != load))) {
        res.status = 404;
        res.set_content("This page is gone.\n", "text/plain");
        return;
    }
    // An app-built page runs under the policy in its head.
    res.set_header("Content-Security-Policy", page->form == ui::WebPageForm::AppBuilt ? "frame-ancestors 'self'"
                                              : scope ? contentPolicy(scope->form, nonce, port)
                                                      : kContentPolicy);
    std::string html = page->html;
    // The pictures its policy allows, named as this server's addresses.
    if (auto policy = page->form == ui::WebPageForm::AppBuilt ? PagePolicy::policyInPage(html) : std::nullopt)
        html.replace(policy->first, policy->second,
                     map->rewriteFileUrls(html.substr(policy->first, policy->second), {}, pageOrigin));
    html = map->rewriteFileUrls(std::move(html), scope ? UrlMap::sandboxRoot(sandboxKey) : "");
    if (scope) html = withBridge(std::move(html), pageOrigin, nonce);
    // Its style, scripts and pictures are asked for with the page, not once its scripts have run.
    if (page->form == ui::WebPageForm::AppBuilt) {
        const std::string address = map->htmlSource(page->baseURL, view, load);
        if (auto links = preloadHeader(html, pageOrigin, address.substr(0, address.find('?'))); !links.empty())
            res.set_header("Link", links);
    }
    res.set_content(std::move(html), "text/html; charset=utf-8");
}

void UiServer::Impl::serveNet(const std::string& target, const SandboxScope& scope, httplib::Response& res) {
    std::string url = map->appUrl(target);
    auto origin = UrlMap::originOf(url);
    // Only a page's own site, fetched by its web view's own client, which carries none of the app's
    // cookies.
    auto client = origin && scope.origin == origin ? engine->siteClient(scope.viewId, *origin) : nullptr;
    if (!client) {
        res.status = 403;
        res.set_content("The app did not open this site here.\n", "text/plain");
        return;
    }
    // What a page shows comes from the site the app asked for: each redirect is judged before it
    // is followed, and one to another site is not fetched at all. The whole fetch, redirects
    // included, has its time: a site that trickles holds this thread no longer, nor past the
    // moment its page's web view goes (the scope's stop).
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(opt.siteFetchTimeout);
    os::HttpReply reply;
    for (int hops = 0;; ++hops) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) {
            reply = {};
            reply.error = os::HttpError::Timeout;
            reply.errorText = "no whole reply in time";
            break;
        }
        auto request = os::HttpRequest::get(url)
                           .setTimeout(std::min(kSiteSilenceSeconds, left))
                           .setTotalTimeout(left)
                           .setMaxBodyBytes(kMaxSiteBytes)
                           .setStop(scope.fetches);
        request.followRedirects = false;
        reply = client->perform(request);
        if (!reply.ok() || reply.redirectUrl.empty()) break;
        if (hops == 10 || UrlMap::originOf(reply.redirectUrl) != origin) {
            reply.error = os::HttpError::BadUrl;
            reply.errorText = hops == 10 ? "too many redirects" : "redirected to another site";
            break;
        }
        url = reply.redirectUrl;
    }
    if (!reply.ok()) {
        res.status = 502;
        static const std::string tooLarge =
            "无法打开该网页：网页太大，超过 " + std::to_string(kMaxSiteBytes >> 20) + " MB。";
        const std::string told = reply.error == os::HttpError::TooLarge
                                     ? tooLarge
                                     : "无法打开该网页：网络不通，或网站没有响应。请检查网络后重试。";
        // The page reads the marker and reports the load as failed; the user reads the text.
        res.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><meta name=\"qbank-load-error\" content=\"" +
                            os::escapeHtml(reply.errorText.empty() ? std::string(os::describe(reply.error)) : reply.errorText) +
                            "\"><p style=\"font:15px sans-serif;margin:20px\">" + told + "</p>",
                        "text/html; charset=utf-8");
        return;
    }
    res.status = static_cast<int>(reply.status);
    res.set_content(std::move(reply.body), reply.header("Content-Type").value_or("application/octet-stream").c_str());
}

std::optional<std::string> UiServer::Impl::fontBytes(const Assets::FontRef& font) {
    std::string key = font.path.string() + "#" + std::to_string(font.faceIndex);
    std::lock_guard lock(fontMutex);
    if (auto it = fontCache.find(key); it != fontCache.end()) return it->second;
    // The bytes the text layout reads: the file is not read a second time.
    auto file = ui::Font::fileBytes(font.path);
    if (!file) return std::nullopt;
    auto bytes = fontFaceFromCollection(*file, font.faceIndex);
    if (!bytes) bytes = std::string(*file);
    fontCache[key] = *bytes;
    return bytes;
}

void UiServer::Impl::serveEvents(const httplib::Request& req, httplib::Response& res) {
    // Only the page's own event source opens a stream. A picture or a frame of a page shown as
    // content that points here (it is of the page's origin, so it sends the cookie) would take
    // the app away from the page: such a request names another destination, and no element can
    // ask for an event stream.
    const std::string dest = req.get_header_value("Sec-Fetch-Dest");
    if ((!dest.empty() && dest != "empty") || req.get_header_value("Accept").find("text/event-stream") == std::string::npos) {
        res.status = 403;
        res.set_header("Connection", "close");
        res.set_content("Forbidden: only the page's event stream may open here.\n", "text/plain");
        return;
    }
    const std::string tab = req.get_param_value("tab");
    if (!isTabName(tab)) {
        res.status = 400;
        res.set_header("Connection", "close");
        return;
    }
    // One stream at a time: this one ends the one before; its connection ends with it.
    auto gen = channel.open(tab);
    res.set_header("Connection", "close");
    onMain([](Impl& s) {
        s.force = true;
        s.lastTree.clear();
        s.everDrawn.clear();
    });
    res.set_header("Cache-Control", "no-store");
    auto first = std::make_shared<bool>(true);
    std::weak_ptr<Impl> weak = weak_from_this();
    const int socket = connectionSocket(req);
    res.set_chunked_content_provider(
        "text/event-stream",
        [weak, gen, first, socket](size_t, httplib::DataSink& sink) {
            auto self = weak.lock();
            if (!self) return false;
            std::string msg;
            if (*first) {
                *first = false;
                msg = "retry: 1000\n\n";
                return sink.write(msg.data(), msg.size());
            }
            // A page that went is noticed when its end of the socket goes; where the socket is not
            // known, at a write: such an idle stream writes a comment each second.
            auto r = socket >= 0 ? self->channel.nextOn(gen, msg, socket)
                                 : self->channel.next(gen, msg, std::chrono::seconds(1));
            if (r == Channel::Next::HungUp) return false;
            if (r == Channel::Next::Idle) msg = ": idle\n\n";
            if (!msg.empty() && !sink.write(msg.data(), msg.size())) return false;
            if (r == Channel::Next::Closed) {
                sink.done();
                return true;
            }
            return sink.is_writable();
        },
        [weak, gen](bool) {
            auto self = weak.lock();
            if (!self) return;
            bool wasCurrent = self->channel.isOpen();
            self->channel.close(gen);
            if (wasCurrent && !self->channel.isOpen()) self->onMain([](Impl& s) { s.engine->pageGone(); });
        });
}

void UiServer::Impl::serveGet(const httplib::Request& req, httplib::Response& res) {
    const std::string& target = req.target;
    std::string path = target.substr(0, target.find('?'));
    auto startsWith = [&](const char* p) { return path.rfind(p, 0) == 0; };

    if (path == "/") {
        if (req.has_param("token")) {
            // The token moves from the address into a cookie of this origin and port.
            res.set_header("Set-Cookie", cookieName + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
            res.set_redirect("/", 303);
            return;
        }
        res.set_header("Content-Security-Policy", pagePolicy);
        serveFile(pageDir, "device.html", res);
        // The font every screen's text is drawn in is named in the page itself, so that the page
        // starts it before the first tree: the installed face where the machine has that very
        // face (a browser that does not find it asks for the file at once), else the file, which
        // the answer preloads too.
        if (res.status < 400) {
            const ui::Font text = ui::Font::systemFontOfSize(17);
            assets.addFont(text);
            const auto file = text.fileInfo();
            res.body = withTextFace(std::move(res.body), file.path.filename().string(), file.localName);
            if (file.localName.empty())
                res.set_header("Link", "</fonts/" + percentEncodeSegment(file.path.filename().string()) +
                                           ">; rel=preload; as=font; crossorigin");
        }
        return;
    }
    if (path == "/events") return serveEvents(req, res);
    if (startsWith("/app/")) {
        res.set_header("Content-Security-Policy", pagePolicy);
        return serveFile(pageDir, path.substr(5), res);
    }
    if (startsWith("/img/")) {
        auto picture = assets.picture(path.substr(5));
        if (!picture) {
            res.status = 404;
            return;
        }
        // Named by its content: it never changes.
        res.headers.erase("Cache-Control");
        res.set_header("Cache-Control", "private, max-age=31536000, immutable");
        res.set_content(reinterpret_cast<const char*>(picture->bytes->data()), picture->bytes->size(),
                        imageType(picture->format));
        return;
    }
    if (startsWith("/audio/")) {
        auto id = PageAudio::idOfPath(path);
        auto sound = id ? audio->sound(*id) : nullptr;
        if (!sound) {
            res.status = 404;
            return;
        }
        res.set_content(*sound, "audio/wav");
        return;
    }
    if (startsWith("/fonts/")) {
        auto name = percentDecode(path.substr(7));
        auto font = name ? assets.font(*name) : std::nullopt;
        auto body = font ? fontBytes(*font) : std::nullopt;
        if (!body) {
            res.status = 404;
            return;
        }
        res.headers.erase("Cache-Control");
        res.set_header("Cache-Control", "private, max-age=3600");
        res.set_content(std::move(*body), "font/ttf");
        return;
    }
    serveWebContent(req, target, {}, nullptr, "http://" + req.get_header_value("Host"), res);
}

void UiServer::Impl::serveContent(const httplib::Request& req, httplib::Response& res) {
    auto below = UrlMap::splitSandbox(req.target.substr(0, req.target.find('?')));
    auto scope = below ? engine->sandboxScope(below->key) : std::nullopt;
    if (!scope) {
        res.status = 404;
        res.set_content("This page is gone.\n", "text/plain");
        return;
    }
    // The UI page is at the same name as this origin (admitContent took only this server's names).
    std::string name = req.get_header_value("Host");
    name = name.substr(0, name.rfind(':'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    serveWebContent(req, req.target.substr(UrlMap::sandboxRoot(below->key).size()), below->key, &*scope,
                    "http://" + name + ":" + std::to_string(port), res);
}

void UiServer::Impl::serveWebContent(const httplib::Request& req, const std::string& target, const std::string& sandboxKey,
                                     const SandboxScope* scope, const std::string& pageOrigin, httplib::Response& res) {
    // The web views' pages: their HTML at their base folder, the folders' files, fetched sites.
    const bool content = scope != nullptr;
    std::string path = target.substr(0, target.find('?'));
    auto startsWith = [&](const char* p) { return path.rfind(p, 0) == 0; };
    std::optional<std::pair<std::uint64_t, std::uint64_t>> page;
    if (req.has_param("qbpage")) page = UrlMap::pageOfQuery(req.get_param_value("qbpage"));
    // A page shown without script runs only the bridge, by this answer's nonce.
    const std::string nonce = content && scope->form == ui::WebPageForm::NoScript ? randomKey() : "";
    // The UI's own frames; what the content origin serves says who frames it in its policy.
    if (!content) res.set_header("X-Frame-Options", "SAMEORIGIN");
    if (page && (startsWith("/bundle/") || startsWith("/home/") || startsWith("/net/")))
        return servePage(page->first, page->second, sandboxKey, scope, pageOrigin, nonce, res);
    res.set_header("Content-Security-Policy", content ? contentPolicy(scope->form, nonce, port) : kContentPolicy);
    // A content page's key opens the files of its own folder, none of the app's others.
    const bool fileOpen = !scope || (scope->folder && isInsideUrlFolder(*scope->folder, path));
    const bool folderFile = UrlMap::isFolderFile(path);
    if (folderFile && !fileOpen) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain");
        return;
    }
    // Content shown in the UI's origin (a site's or the bank's HTML) could frame, embed or open
    // the settings or the records for the user to read: a file is shown as a document only where
    // a web view was given it as its page. Pictures, styles and media of it load as they are.
    if (!content && folderFile && !isSubresource(req.get_header_value("Sec-Fetch-Dest")) && !engine->showsFile(path)) {
        res.status = 403;
        res.set_content("Refused: no web view of the app shows this page.\n", "text/plain");
        return;
    }
    if (startsWith("/bundle/")) {
        serveFolderFile(map->bundle(), path.substr(8), req, res);
        // The app's own files, unchanged while it runs (its pages' style, scripts and pictures):
        // a page that loads them again takes them from the browser's cache.
        if (res.status < 400 && res.get_header_value("Content-Type").rfind("text/html", 0) != 0) {
            res.headers.erase("Cache-Control");
            res.set_header("Cache-Control", "private, max-age=3600");
        }
    } else if (startsWith("/home/"))
        serveFolderFile(map->home(), path.substr(6), req, res);
    else if (content && startsWith("/net/"))
        serveNet(target, *scope, res);
    else {
        res.status = 404;
        res.set_content("Not found\n", "text/plain");
        return;
    }
    if (!content) return;
    // Every HTML page a content frame shows gets its bridge, an error page too (its marker then
    // reports the failed load); a picture or a text as the frame's own document becomes a page.
    const std::string type = res.get_header_value("Content-Type");
    if (res.status == 200 && req.get_header_value("Sec-Fetch-Dest") == "iframe") {
        // The picture is fetched again below the sandbox root, by the address the frame was given.
        if (auto page = framePageFor(type, res.body, req.target)) {
            res.set_content(std::move(*page), "text/html; charset=utf-8");
            res.body = withBridge(std::move(res.body), pageOrigin, nonce);
            return;
        }
    }
    if (type.rfind("text/html", 0) == 0) res.body = withBridge(std::move(res.body), pageOrigin, nonce);
}

void UiServer::Impl::routes() {
    svr.set_payload_max_length(kMaxPickBytes);
    // Small event writes go out at once (Nagle's delay would hold each tree back).
    svr.set_tcp_nodelay(true);
    svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return admit(req, res); });
    svr.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serveGet(req, res); });
    // The page's input names its tab: only the tab whose stream is open drives the app.
    auto readInput = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<os::Value> {
        if (req.body.size() > kMaxBodyBytes) {
            res.status = 413;
            return std::nullopt;
        }
        auto body = os::jsonDepthWithin(req.body, kMaxInputDepth) ? os::Value::parseJson(req.body) : std::nullopt;
        if (!body || !body->isObject()) {
            res.status = 400;
            return std::nullopt;
        }
        if (!channel.isCurrentTab((*body)["tab"].str())) {
            res.status = 409;
            res.set_content("This tab no longer shows the app.\n", "text/plain");
            return std::nullopt;
        }
        return body;
    };
    svr.Post("/input", [this, readInput](const httplib::Request& req, httplib::Response& res) {
        auto body = readInput(req, res);
        if (!body) return;
        const os::Value& events = (*body)["events"];
        if (!events.isArray()) {
            res.status = 400;
            return;
        }
        if (events.size() > kMaxEventsPerRequest) {
            res.status = 413;
            return;
        }
        // One task per event, in the order sent: each is one turn of the loop, as on the phone.
        auto arrived = std::chrono::steady_clock::now();
        for (auto& e : events.items())
            onMain([e, arrived](Impl& s) {
                if (!s.inputArrived) s.inputArrived = arrived;
                s.applyEvent(e);
            });
        res.status = 204;
    });
    svr.Post("/script", [this, readInput](const httplib::Request& req, httplib::Response& res) {
        auto body = readInput(req, res);
        if (!body) return;
        channel.answerCall(static_cast<std::uint64_t>((*body)["id"].intValue()), (*body)["result"].stringValue());
        res.status = 204;
    });
    // A photo the user chose in an open picker's file chooser: its bytes, for the button's view.
    svr.Post(R"(/pick/(\d{1,19}))", [this](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) { pick(req, res, reader); });

    // The content origin reads nothing from a request but its head.
    content.set_payload_max_length(0);
    content.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return admitContent(req, res); });
    content.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serveContent(req, res); });
}

void UiServer::Impl::pick(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    const std::uint64_t chooser = std::stoull(req.matches[1]);
    const std::uint64_t length = contentLength(req).value_or(0);
    const bool waiting = ui::ImagePickerController::isWaitingForFile(chooser);
    if (length > kMaxPickBytes) {
        if (waiting && channel.isCurrentTab(req.get_param_value("tab"))) ui::ImagePickerController::refuseFile(chooser);
        // Not read at all: the connection ends with the answer.
        res.set_header("Connection", "close");
        res.status = 413;
        res.set_content("The file is too long.\n", "text/plain");
        return;
    }
    auto refuse = [&](const char* why) {
        reader([](const char*, size_t) { return true; });  // read and dropped, so the connection stays sound
        res.status = 409;
        res.set_content(why, "text/plain");
    };
    if (!channel.isCurrentTab(req.get_param_value("tab"))) return refuse("This tab no longer shows the app.\n");
    if (!waiting) return refuse("No picker waits for a file there.\n");
    os::Data bytes;
    bytes.reserve(static_cast<size_t>(length));
    bool read = reader([&](const char* data, size_t n) {
        if (bytes.size() + n > length) return false;
        bytes.insert(bytes.end(), data, data + n);
        return true;
    });
    if (!read || bytes.size() != length) {
        res.status = 400;
        return;
    }
    res.status = ui::ImagePickerController::takeFile(chooser, std::move(bytes)) ? 204 : 409;
}

void UiServer::Impl::applyEvent(const os::Value& e) {
    const std::string& type = e["type"].str();
    auto w = ui::Window::keyWindow();
    if (type == "loaded" || type == "navigate") {
        auto wv = std::dynamic_pointer_cast<ui::WebView>(writer.view(static_cast<std::uint64_t>(e["view"].intValue())));
        if (wv && type == "loaded")
            engine->pageLoaded(*wv, static_cast<std::uint64_t>(e["loadId"].intValue()), e["error"].stringValue());
        if (wv && type == "navigate") {
            // As a phone's web view, a page from the network is refused a file address outright
            // (the app is not asked).
            const std::string url = map->appUrl(e["url"].str());
            if (engine->mayNavigate(wv->viewId(), url))
                wv->engineRequestsNavigation(url, navigationType(e["navigationType"].str()));
        }
    } else if (type == "media") {
        // The browser could not play a video; a report about an address it no longer plays is old.
        auto mv = std::dynamic_pointer_cast<ui::MovieView>(writer.view(static_cast<std::uint64_t>(e["view"].intValue())));
        if (mv && e["event"].str() == "error" && e["src"].str() == map->mediaSource(mv->contentURL()))
            mv->engineDidFail(e["error"].stringValue());
    } else if (w) {
        input.apply(*w, e);
    }
    appliedSeq = std::max(appliedSeq, e["seq"].intValue());
    force = true;
}

void UiServer::Impl::sendTree(ui::Window& w) {
    // A web view the page has drawn keeps its iframe, out of sight, while it is out of the window
    // (a covered screen's page keeps its state, as on the phone).
    std::vector<ui::View::Ptr> kept;
    for (auto& wv : engine->liveWebViews())
        if (wv->window() != &w && everDrawn.count(wv->viewId())) kept.push_back(wv);
    os::Value keptNodes;
    os::Value root = writer.write(w, kept, &keptNodes);
    for (auto& wv : engine->liveWebViews())
        if (writer.contains(wv->viewId())) everDrawn.insert(wv->viewId());
    w.clearDirty();
    force = false;
    ui::Rect screen = ui::Screen::bounds();
    auto& app = ui::Application::sharedApplication();
    os::Value msg = os::Value::object(
        {{"ack", appliedSeq},
         {"screen",
          os::Value::object({{"width", screen.width()}, {"height", screen.height()}, {"scale", ui::Screen::scale()}})},
         {"idiom", app.userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? "pad" : "phone"},
         {"statusBar",
          os::Value::object({{"hidden", app.isStatusBarHidden()}, {"style", static_cast<int>(app.statusBarStyle())}})},
         {"idleTimerDisabled", app.isIdleTimerDisabled()}});
    // Moved in, not listed above: a list's members are copied, and the tree is most of the message.
    msg.set("root", std::move(root));
    msg.set("kept", std::move(keptNodes));
    if (ui::Keyboard::isVisible()) msg.set("keyboard", ui::describeRect(ui::Keyboard::frame()));
    // Screens that came and went animated since the last tree: the page slides or raises them.
    os::Value transitions = os::Value::array();
    for (auto& t : w.takeTransitions())
        transitions.push_back(os::Value::object({{"style", transitionName(t.style)},
                                                 {"from", static_cast<unsigned long long>(t.from)},
                                                 {"to", static_cast<unsigned long long>(t.to)},
                                                 {"duration", t.duration},
                                                 {"elapsed", std::max(0.0, os::RunLoop::main().now() - t.began)},
                                                 {"curve", "easeInOut"}}));
    if (!transitions.empty()) msg.set("transitions", std::move(transitions));
    std::string json = msg.toJson();
    if (inputArrived) {
        lastInputToTree = std::chrono::duration<double>(std::chrono::steady_clock::now() - *inputArrived).count();
        inputArrived.reset();
    }
    if (json != lastTree) {
        lastTreeBytes = json.size();
        ++treesSent;
        channel.send("tree", json);
        lastTree = std::move(json);
        os::startGate::release();  // the first screen is out: background libraries may load
    }
    forgetGoneWebViews();
}

bool UiServer::Impl::forgetGoneWebViews() {
    bool drawn = false;
    for (auto id : engine->settleLoads()) drawn = everDrawn.erase(id) > 0 || drawn;
    return drawn;
}

void UiServer::Impl::onTurn() {
    auto w = ui::Window::keyWindow();
    auto old = window.lock();
    if (w != old) {
        if (old) old->setChangeHandler(nullptr);
        // A change makes sure a loop turn follows, so it is drawn even if nothing else runs.
        if (w) w->setChangeHandler([] { os::RunLoop::main().post([] {}); });
        window = w;
        force = true;
    }
    if (!w) return;
    if (!channel.isOpen()) {
        w->takeTransitions();  // nobody to draw them
        forgetGoneWebViews();
        return;
    }
    // A screen that left keeps its web view until its transition is over, and then nothing in the
    // window changes: a web view the page still keeps out of sight that went needs a tree of its
    // own, or its frame stays there, loading.
    if (w->isDirty() || force || forgetGoneWebViews()) sendTree(*w);
}

UiServer::UiServer(UiServerOptions options) : impl_(std::make_shared<Impl>()) { impl_->opt = std::move(options); }

UiServer::~UiServer() { stop(); }

bool UiServer::start(std::string* error) {
    auto& d = *impl_;
    if (d.running) return true;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (d.opt.port < 0 || d.opt.port > 65535) return fail("bad UI port");
    d.token = d.opt.token.empty() ? randomKey() : d.opt.token;
    d.pageDir = d.opt.pageDir;
    if (d.pageDir.empty()) {
        d.pageDir = programDir() / "web";
        if (!fs::exists(d.pageDir / "device.html")) d.pageDir = QB_WEB_PAGE_DIR;
    }
    if (!fs::exists(d.pageDir / "device.html")) return fail("the page's files are missing in " + d.pageDir.string());
    auto bridge = readFile(d.pageDir / "bridge.js");
    if (!bridge) return fail("the page's files are missing in " + d.pageDir.string());
    // Its opening comment stays in the file.
    size_t code = bridge->find("\n(");
    d.bridge = code == std::string::npos ? std::move(*bridge) : bridge->substr(code + 1);
    while (!d.bridge.empty() && std::isspace(static_cast<unsigned char>(d.bridge.back()))) d.bridge.pop_back();
    d.map = std::make_unique<UrlMap>(os::Bundle::resourcePath(), os::Paths::home());
    d.engine = std::make_shared<BrowserEngine>(d.channel, *d.map);
    d.engine->scriptTimeout = d.opt.scriptTimeout;
    d.engine->isDrawn = [&d](std::uint64_t id) { return d.writer.contains(id); };
    d.writer.setMovieViewHook(
        [&d](const ui::MovieView& mv, os::Value& node) { node.set("src", d.map->mediaSource(mv.contentURL())); });
    d.writer.setWebViewHook([&d](const ui::WebView& wv, os::Value& node) {
        node.set("src", d.engine->sourceOf(wv.viewId()));
        node.set("form", formName(d.engine->formOf(wv.viewId())));
        // Its address is on the content origin's port (at the name the page was opened at).
        if (d.engine->inContentOrigin(wv.viewId())) node.set("content", d.contentPort);
    });
    d.routes();

    if (d.opt.contentPort < 0 || d.opt.contentPort > 65535) return fail("bad content port");
    auto taken = [&](int asked, const std::string& what) {
        d.portTaken = true;
        return fail("cannot listen on " + d.opt.host + ":" + std::to_string(asked) + what +
                    ": the port is in use (by another qbank?) or not open to this user");
    };
    d.port = d.svr.bindTo(d.opt.host, d.opt.port);
    if (d.port <= 0) return taken(d.opt.port, "");
    d.contentPort = d.content.bindTo(d.opt.host, d.opt.contentPort);
    if (d.contentPort <= 0) return taken(d.opt.contentPort, " for the web views' content");
    d.cookieName = "qbank_token_" + std::to_string(d.port);
    d.pagePolicy = pagePolicyFor(d.contentPort);
    d.listening.start(d.svr);
    d.contentListening.start(d.content);
    d.running = true;
    // Until the first tree is sent, no background thread opens a large library (every thread
    // started meanwhile, a request's among them, would wait for the loader).
    os::startGate::hold();

    ui::WebEngine::setShared(d.engine);
    os::AudioPlayer::setOutput(d.audio);
    std::weak_ptr<Impl> weak = impl_;
    os::RunLoop::main().setTurnObserver([weak] {
        if (auto s = weak.lock(); s && s->running) s->onTurn();
    });
    ui::Application::sharedApplication().setOpenURLHandler([weak](const std::string& url) {
        bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
        if (!web) return false;
        if (auto s = weak.lock(); s && s->running) s->channel.send("openURL", os::Value::object({{"url", url}}).toJson());
        return true;
    });
    // Whatever the window shows now is drawn when a page comes.
    os::RunLoop::main().post([] {});
    if (d.opt.printAddress) {
        std::printf("qbank: open %s\n", address().c_str());
        std::fflush(stdout);
    }
    return true;
}

void UiServer::stop() {
    auto& d = *impl_;
    if (!d.running) return;
    d.running = false;
    os::startGate::release();
    d.channel.shutdown();
    d.listening.stop();
    d.svr.shutdownConnections();
    // Nothing waits for a slow site: its fetches under way stop first.
    d.engine->stopSiteFetches();
    d.contentListening.stop();
    d.content.shutdownConnections();
    if (ui::WebEngine::shared() == d.engine) ui::WebEngine::setShared(nullptr);
    if (os::AudioPlayer::output() == d.audio) os::AudioPlayer::setOutput(nullptr);
    os::RunLoop::main().setTurnObserver(nullptr);
    ui::Application::sharedApplication().setOpenURLHandler(nullptr);
    if (auto w = d.window.lock()) w->setChangeHandler(nullptr);
}

int UiServer::port() const { return impl_->port; }
int UiServer::contentPort() const { return impl_->contentPort; }
bool UiServer::portTaken() const { return impl_->portTaken; }
const std::string& UiServer::token() const { return impl_->token; }
std::string UiServer::address() const {
    return "http://" + impl_->opt.host + ":" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}
bool UiServer::hasPage() const { return impl_->channel.isOpen(); }
UiServer::Stats UiServer::stats() const {
    return {impl_->treesSent.load(), impl_->lastTreeBytes.load(), impl_->lastInputToTree.load()};
}

}  // namespace web
