// The page server under attack, over real HTTP: pages of other origins (another local server's
// page gets the token cookie, cookies ignoring ports), rebound DNS names, a tab taken over, web
// views' pages that must not reach the app, and connections that hold the server's threads.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/AtomicFile.h"
#include "platform/os/HttpClient.h"
#include "platform/os/ListenThread.h"
#include "platform/os/Paths.h"
#include "platform/ui/Button.h"
#include "platform/web/PagePolicy.h"
#include "tests/platform/web/PageClient.h"

using namespace webtest;

namespace {

// A site on loopback that notes the cookies each request brought. Its "/login" gives the app its
// session (as the API server does); every other page sets a cookie of the site's own.
class Site {
public:
    Site() {
        svr_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                cookies_.push_back(req.get_header_value("Cookie"));
            }
            res.set_header("Set-Cookie", req.path == "/login" ? "QBSESSIONID=app-session; Path=/" : "site=own; Path=/");
            res.set_content("<p>" + req.path + "</p>", "text/html");
        });
        port_ = svr_.bind_to_any_port("127.0.0.1");
        thread_ = os::startListening(svr_);
    }
    ~Site() {
        svr_.stop();
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Its addresses as the page server fetches them.
    std::string net() const { return "/net/http/127.0.0.1:" + std::to_string(port_); }
    // The Cookie header of each request, in order.
    std::vector<std::string> cookies() {
        std::lock_guard lock(mutex_);
        return cookies_;
    }

private:
    httplib::Server svr_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> cookies_;
};

class PageServerGuardTest : public UiServerTest {
protected:
    std::string own() const { return "127.0.0.1:" + std::to_string(server->port()); }
    std::string cookie() const { return "qbank_token_" + std::to_string(server->port()) + "=" + server->token(); }
    // A button at (10, 160, 100, 40) of the screen, counting its taps in `taps`.
    void addCountingButton() {
        auto button = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{10, 160, 100, 40});
        button->addTarget(ui::TouchUpInside, [this](ui::Control&) { ++taps; });
        vc->view()->addSubview(button);
    }
    int taps = 0;

    // The page's address of each web view's load, once a tree shows them all.
    std::vector<std::string> sources(PageClient& page, const std::vector<std::shared_ptr<ui::WebView>>& views) {
        std::vector<std::string> out;
        auto tree = page.next("tree", [&](const os::Value& t) {
            return std::all_of(views.begin(), views.end(), [&](const auto& wv) {
                auto* n = findNode(t["root"], wv->viewId());
                return n && static_cast<std::uint64_t>((*n)["loadId"].intValue()) == wv->page().loadId;
            });
        });
        if (!tree) return out;
        for (const auto& wv : views) out.push_back((*findNode((*tree)["root"], wv->viewId()))["src"].str());
        return out;
    }
    // n connections to the server (the page's port, or another), each having sent text.
    std::vector<std::unique_ptr<RawConnection>> connectSending(int n, const std::string& text, int port = 0) {
        std::vector<std::unique_ptr<RawConnection>> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(std::make_unique<RawConnection>(port ? port : server->port()));
            EXPECT_TRUE(out.back()->send(text)) << i;
        }
        return out;
    }
    // A site's page shown without script in a web view (given to shown), a counting button over
    // it: the page's address in the content origin.
    std::string showSitePage(PageClient& page, const std::string& origin, std::shared_ptr<ui::WebView>* shown = nullptr) {
        auto news = addWebView();
        addCountingButton();
        news->loadRequest({origin + "/news.html"}, ui::WebPageForm::NoScript);
        const auto src = sources(page, {news});
        EXPECT_EQ(src.size(), 1u);
        if (shown) *shown = news;
        return src.empty() ? "" : src[0];
    }
    // n pictures of a trickling site asked of the content origin as the page at src asks them,
    // once the site has its fetch of each, or one for every thread of the content origin.
    std::vector<std::unique_ptr<RawConnection>> askPictures(const std::string& src, const TricklingSite& site, int n) {
        std::vector<std::unique_ptr<RawConnection>> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(std::make_unique<RawConnection>(server->contentPort()));
            EXPECT_TRUE(out.back()->send("GET " + rootOf(src) + site.net() + "/p" + std::to_string(i) + ".png HTTP/1.1\r\nHost: " +
                                         ownContent() + "\r\nSec-Fetch-Dest: image\r\n\r\n"));
        }
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return site.connections() >= std::min(n, kContentThreads); }, 10));
        return out;
    }
    static constexpr int kContentThreads = 16;
    std::string ownContent() const { return "127.0.0.1:" + std::to_string(server->contentPort()); }
    // "/sandbox/<key>" of a content page's address.
    static std::string rootOf(const std::string& src) { return src.substr(0, src.find('/', std::string("/sandbox/").size())); }
};

}  // namespace

TEST_F(PageServerGuardTest, OnlyThePagesOwnOriginAndTabDriveTheApp) {
    addCountingButton();
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));

    const std::string port = std::to_string(server->port());
    const std::string ownOrigin = "http://" + own();
    const std::string tap = R"({"tab":"the-page-tab","events":[{"type":"tap","x":60,"y":180}]})";
    struct Case {
        const char* name;
        std::string method = "POST";
        std::string path = "/input";
        std::string host{};                // the server's own when empty
        std::string cookie = "own";        // "own", "none" or the header itself
        std::string origin{};              // the page's own when empty; "-" for none
        std::string site = "same-origin";  // Sec-Fetch-Site; "" for none
        std::string dest{};                // Sec-Fetch-Dest; none when empty
        std::string body{};                // the tap when empty
        std::string accept{};              // Accept; "" for none
        int status;
        bool tapped = false;
    };
    const std::vector<Case> cases = {
        {.name = "the page itself", .status = 204, .tapped = true},
        {.name = "the page opened at localhost",
         .host = "localhost:" + port,
         .origin = "http://localhost:" + port,
         .status = 204,
         .tapped = true},
        {.name = "no token", .cookie = "none", .status = 403},
        {.name = "another port's cookie", .cookie = "qbank_token_1=" + server->token(), .status = 403},
        {.name = "another local server's page", .origin = "http://127.0.0.1:1", .site = "same-site", .status = 403},
        {.name = "another origin, no fetch metadata", .origin = "http://127.0.0.1:1", .site = "", .status = 403},
        {.name = "own origin claimed by another site", .site = "same-site", .status = 403},
        {.name = "a sandboxed frame", .origin = "null", .site = "cross-site", .status = 403},
        {.name = "no origin on a post", .origin = "-", .status = 403},
        {.name = "a rebound DNS name",
         .host = "rebind.example:" + port,
         .origin = "http://rebind.example:" + port,
         .status = 403},
        {.name = "another port as host", .host = "127.0.0.1:1", .origin = "http://127.0.0.1:1", .status = 403},
        {.name = "a tab taken over",
         .body = R"({"tab":"an-older-tab","events":[{"type":"tap","x":60,"y":180}]})",
         .status = 409},
        {.name = "no tab", .body = R"({"events":[{"type":"tap","x":60,"y":180}]})", .status = 409},
        {.name = "an 8 MB body of [", .body = std::string(8 << 20, '['), .status = 413},
        {.name = "nesting input never has", .body = R"({"tab":"the-page-tab","events":[[[[[[]]]]]]})", .status = 400},
        {.name = "too many events at once",
         .body =
             [] {
                 std::string b = R"({"tab":"the-page-tab","events":[)";
                 for (int i = 0; i < 1001; ++i) b += std::string(i ? "," : "") + R"({"type":"blur","view":1})";
                 return b + "]}";
             }(),
         .status = 413},
        {.name = "a script answer from the page",
         .path = "/script",
         .body = R"({"tab":"the-page-tab","id":1,"result":""})",
         .status = 204},
        {.name = "a script answer from a tab taken over",
         .path = "/script",
         .body = R"({"tab":"an-older-tab","id":1})",
         .status = 409},
        {.name = "the events of another local server's page",
         .method = "GET",
         .path = "/events?tab=another-tab",
         .origin = "-",
         .site = "same-site",
         .status = 403},
        // Bank HTML shown without script lives in the page's origin: a picture or frame of it
        // naming the stream would take the app from the page. Each is known by what it asks for
        // and by the destination it names.
        {.name = "a picture naming the event stream",
         .method = "GET",
         .path = "/events?tab=picture-tab",
         .origin = "-",
         .accept = "image/avif,image/webp,*/*",
         .status = 403},
        {.name = "a frame naming the event stream",
         .method = "GET",
         .path = "/events?tab=frame-tab",
         .origin = "-",
         .accept = "text/html,application/xhtml+xml,*/*;q=0.8",
         .status = 403},
        {.name = "a picture of a page shown as content pointing at the events",
         .method = "GET",
         .path = "/events?tab=another-tab",
         .origin = "-",
         .dest = "image",
         .accept = "text/event-stream",
         .status = 403},
        {.name = "a frame of a page shown as content pointing at the events",
         .method = "GET",
         .path = "/events?tab=another-tab",
         .origin = "-",
         .dest = "iframe",
         .accept = "text/event-stream",
         .status = 403},
        {.name = "the page, still driving the app", .status = 204, .tapped = true},
        {.name = "a file for another site",
         .method = "GET",
         .path = "/bundle/Info.plist",
         .origin = "-",
         .site = "cross-site",
         .status = 403},
        {.name = "a file for the page", .method = "GET", .path = "/bundle/Info.plist", .origin = "-", .status = 200},
        {.name = "the user opening the address", .method = "GET", .path = "/", .origin = "-", .site = "none", .status = 200},
        {.name = "the token in another path",
         .method = "GET",
         .path = "/bundle/Info.plist?token=" + server->token(),
         .cookie = "none",
         .origin = "-",
         .status = 403},
        {.name = "the address opened from another site",
         .method = "GET",
         .path = "/",
         .origin = "-",
         .site = "cross-site",
         .status = 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers{{"Host", c.host.empty() ? own() : c.host}};
        if (c.cookie == "own")
            headers.emplace("Cookie", cookie());
        else if (c.cookie != "none")
            headers.emplace("Cookie", c.cookie);
        if (c.origin != "-") headers.emplace("Origin", c.origin.empty() ? ownOrigin : c.origin);
        if (!c.site.empty()) headers.emplace("Sec-Fetch-Site", c.site);
        if (!c.dest.empty()) headers.emplace("Sec-Fetch-Dest", c.dest);
        if (!c.accept.empty()) headers.emplace("Accept", c.accept);
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(10, 0);
        int before = taps;
        // A stream that opened would never end: the request stops at its headers (and fails).
        auto r = c.method == "GET" ? client.Get(
                                         c.path.c_str(), headers,
                                         [](const httplib::Response& res) {
                                             return res.get_header_value("Content-Type") != "text/event-stream";
                                         },
                                         [](const char*, size_t) { return true; })
                                   : client.Post(c.path.c_str(), headers, c.body.empty() ? tap : c.body, "application/json");
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status);
        // Refused connections end at once: they hold no thread of the server.
        if (r->status == 403) {
            EXPECT_EQ(r->get_header_value("Connection"), "close");
        }
        if (c.tapped) os::RunLoop::main().runUntil([&] { return taps > before; }, 10);
        t::pump();
        EXPECT_EQ(taps > before, c.tapped);
    }
    // The cookie is this port's, and no script reads it.
    httplib::Client client("127.0.0.1", server->port());
    auto entry = client.Get(("/?token=" + server->token()).c_str());
    EXPECT_EQ(entry->get_header_value("Set-Cookie"), cookie() + "; Path=/; HttpOnly; SameSite=Strict");
}

TEST_F(PageServerGuardTest, EachPageFormIsServedOnlyAsItMayRun) {
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    web::PagePolicy policy("n0nce");
    const std::string built = "<html><head>" + policy.metaTag() + "</head><body><p>question</p></body></html>";
    const std::string served = "<!DOCTYPE html><html><HEAD><title>t</title></HEAD><body><p>server html</p></body></html>";
    const std::string siteBase = "http://127.0.0.1:1/news/";
    struct Case {
        const char* name;
        std::string html;
        std::string base;
        ui::WebPageForm form;
        std::string named;      // as the tree names it
        std::string folder;     // where its address lies below the root
        bool content;           // served by the content origin below its key, with the bridge
        std::string sandbox{};  // the sandbox its policy header asks for ("" for none)
        bool runsScript = true;  // its own script, and the app's calls
    };
    const std::vector<Case> cases = {
        {.name = "server html",
         .html = served,
         .base = bundleUrl(),
         .form = ui::WebPageForm::Isolated,
         .named = "isolated",
         .folder = "/bundle/",
         .content = true,
         .sandbox = "sandbox allow-scripts allow-forms;"},
        {.name = "a question page",
         .html = built,
         .base = bundleUrl(),
         .form = ui::WebPageForm::AppBuilt,
         .named = "app",
         .folder = "/bundle/",
         .content = false},
        {.name = "app-built without a policy",
         .html = served,
         .base = bundleUrl(),
         .form = ui::WebPageForm::AppBuilt,
         .named = "isolated",
         .folder = "/bundle/",
         .content = true,
         .sandbox = "sandbox allow-scripts allow-forms;"},
        {.name = "app-built from a site",
         .html = built,
         .base = siteBase,
         .form = ui::WebPageForm::AppBuilt,
         .named = "isolated",
         .folder = "/net/",
         .content = true,
         .sandbox = "sandbox allow-scripts allow-forms;"},
        {.name = "bank html as content",
         .html = served,
         .base = bundleUrl(),
         .form = ui::WebPageForm::NoScript,
         .named = "noscript",
         .folder = "/bundle/",
         .content = false,
         .sandbox = "sandbox allow-same-origin;",
         .runsScript = false},
        {.name = "a site's html as content",
         .html = served,
         .base = siteBase,
         .form = ui::WebPageForm::NoScript,
         .named = "noscript",
         .folder = "/net/",
         .content = true,
         .sandbox = "sandbox allow-scripts; script-src 'nonce-",
         .runsScript = false},
    };
    const std::string uiPort = std::to_string(server->port());
    std::string knownRoot;  // a sandbox root, from the first page in the content origin
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wv = addWebView();
        wv->loadHTMLString(c.html, c.base, c.form);
        auto tree = page.next("tree", [&](const os::Value& t) {
            auto* n = findNode(t["root"], wv->viewId());
            return n && static_cast<std::uint64_t>((*n)["loadId"].intValue()) == wv->page().loadId;
        });
        ASSERT_TRUE(tree);
        const os::Value& node = *findNode((*tree)["root"], wv->viewId());
        EXPECT_EQ(node["form"].str(), c.named);
        EXPECT_EQ(node["content"].intValue(), c.content ? server->contentPort() : 0);
        const std::string src = node["src"].str();
        const auto below = src.find(c.folder);
        ASSERT_NE(below, std::string::npos) << src;
        const std::string sandboxRoot = src.substr(0, below);
        EXPECT_EQ(sandboxRoot.rfind("/sandbox/", 0) == 0, c.content) << src;
        if (c.content && knownRoot.empty()) knownRoot = sandboxRoot;
        ASSERT_FALSE(knownRoot.empty());

        // Where the page loads it: a page in the content origin with no cookie (its frame sends
        // none), at the name the UI page was opened at ...
        auto r = c.content ? contentGet(src, {{"Host", "localhost:" + std::to_string(server->contentPort())},
                                              {"Sec-Fetch-Dest", "iframe"}})
                           : page.get(src);
        ASSERT_EQ(r->status, 200);
        const std::string csp = r->get_header_value("Content-Security-Policy");
        EXPECT_EQ(csp.find("sandbox") != std::string::npos, !c.sandbox.empty()) << csp;
        if (!c.sandbox.empty()) {
            EXPECT_EQ(csp.rfind(c.sandbox, 0), 0u) << csp;
        }
        // ... framed by the UI page only ...
        if (c.content) {
            EXPECT_NE(csp.find("frame-ancestors 'self' http://127.0.0.1:" + uiPort + " http://localhost:" + uiPort), std::string::npos)
                << csp;
        }
        // ... with its bridge first in its head, speaking to the UI page's origin as it was opened
        // (by the nonce of this answer where that alone runs).
        const std::string bridgeEnd = "(\"http://localhost:" + uiPort + "\");</script>";
        EXPECT_EQ(r->body.find(bridgeEnd) != std::string::npos, c.content);
        if (c.content) {
            const auto open = r->body.find("<script");
            EXPECT_EQ(open, c.html.find('>', c.html.find("<html>") + 6) + 1) << r->body;  // after <head>
            const auto nonce = csp.find("'nonce-");
            EXPECT_EQ(nonce != std::string::npos, !c.runsScript) << csp;
            if (nonce != std::string::npos) {
                const std::string value = csp.substr(nonce + 7, csp.find('\'', nonce + 7) - nonce - 7);
                EXPECT_EQ(r->body.find("<script nonce=\"" + value + "\">"), open) << r->body;
                EXPECT_NE(contentGet(src)->get_header_value("Content-Security-Policy"), csp) << "a nonce of each answer";
            }
        }
        // ... and never where the other form would load it.
        if (c.content) {
            EXPECT_EQ(page.get(src.substr(below))->status, 404) << src;
            EXPECT_EQ(page.get(src)->status, 404) << src;
        } else {
            EXPECT_EQ(contentGet(knownRoot + src)->status, 404) << src;
        }
        if (c.content) {
            // Its navigations come as its own addresses; the app sees its own URLs.
            ASSERT_TRUE(page.input({os::Value::object({{"type", "navigate"},
                                                       {"view", static_cast<long long>(wv->viewId())},
                                                       {"url", src.substr(0, src.find('?')) + "next.html"}})}));
            const std::string next = (c.folder == "/net/" ? siteBase : bundleUrl()) + "next.html";
            os::RunLoop::main().runUntil([&] { return !webLog->asked.empty() && webLog->asked.back() == next; }, 10);
            EXPECT_EQ(webLog->asked.back(), next);
        }

        // Script calls: a page that must run no script is not even asked.
        int asked = 0;
        page.onEval = [&](const os::Value&) {
            ++asked;
            return std::optional<std::string>("answer");
        };
        wv->loadHTMLString(c.html, c.base, c.form);
        ASSERT_TRUE(page.next("tree", [&](const os::Value& t) {
            auto* n = findNode(t["root"], wv->viewId());
            return n && static_cast<std::uint64_t>((*n)["loadId"].intValue()) == wv->page().loadId;
        }));
        EXPECT_EQ(wv->stringByEvaluatingJavaScriptFromString("document.title"), c.runsScript ? "answer" : "");
        EXPECT_EQ(asked, c.runsScript ? 1 : 0);
        page.onEval = nullptr;
        wv->removeFromSuperview();
    }
}

TEST_F(PageServerGuardTest, HeldAndSlowConnectionsLeaveTheServerToThePage) {
    const std::string request = "GET /events?tab=held-tab-%d HTTP/1.1\r\nHost: " + own() + "\r\nCookie: " + cookie() +
                                "\r\nSec-Fetch-Site: same-origin\r\nAccept: text/event-stream\r\n\r\n";
    // Twenty connections that never finish their headers.
    auto slow = connectSending(20, "GET / HTTP/1.1\r\nHost: " + own() + "\r\n");
    // Fifty event streams, each ending the one before.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 50; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->port()));
        char line[512];
        std::snprintf(line, sizeof line, request.c_str(), i);
        ASSERT_TRUE(held.back()->send(line));
    }
    // The page still gets its answer at once.
    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(5, 0);
    auto started = std::chrono::steady_clock::now();
    auto r = client.Get("/bundle/Info.plist", {{"Cookie", cookie()}, {"Sec-Fetch-Site", "same-origin"}});
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    // Every stream but the one taken last was told and its connection closed (which one is last
    // is the order the server took them in, not the order they connected); the slow headers were
    // dropped. On a loaded machine the server may take a stream only after its predecessor's read
    // gave up, so the ones still open are read again.
    std::vector<bool> closed(held.size(), false), told(held.size(), false);
    for (int pass = 0; pass < 3 && std::count(closed.begin(), closed.end(), false) > 1; ++pass)
        for (size_t i = 0; i < held.size(); ++i) {
            if (closed[i]) continue;
            auto [text, ended] = held[i]->readToEnd();
            closed[i] = ended;
            told[i] = told[i] || text.find("event: bye") != std::string::npos;
        }
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), 49);
    EXPECT_EQ(std::count(told.begin(), told.end(), true), 49);
    // Dropped at the request deadline (10 s from its first byte), which may be past one read's wait.
    bool dropped = false;
    for (int tries = 0; tries < 4 && !dropped; ++tries) dropped = slow.front()->readToEnd().second;
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(server->hasPage());
}

TEST_F(PageServerGuardTest, AThousandSlowConnectionsLeaveThePageAnswering) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2300)
        GTEST_SKIP() << "the test holds both ends of a thousand connections: " << files.rlim_cur << " files";
    addCountingButton();
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));

    // A thousand connections send a request's first line, then a byte of a header every 200 ms,
    // never ending it.
    auto slow = connectSending(1000, "GET /bundle/Info.plist HTTP/1.1\r\nHost: " + own() + "\r\nX-Slow: ");
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            for (auto& c : slow) c->send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Meanwhile the page's files come and its taps drive the app, each at once.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        httplib::Client client("127.0.0.1", server->port());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(5, 0);
        auto r = client.Get("/bundle/Info.plist", {{"Cookie", cookie()}, {"Sec-Fetch-Site", "same-origin"}});
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
        ASSERT_EQ(page.inputStatus({os::Value::object({{"type", "tap"}, {"x", 60}, {"y", 180}})}), 204);
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return taps > round; }, 5));
    }
    // The slow requests are dropped at their deadline, bytes coming or not.
    for (size_t i : {size_t{0}, size_t{500}, size_t{999}}) {
        bool closed = false;
        for (int tries = 0; tries < 4 && !closed; ++tries) closed = slow[i]->readToEnd().second;
        EXPECT_TRUE(closed) << i;
    }
    done = true;
    trickle.join();
    EXPECT_TRUE(server->hasPage());
}

TEST_F(PageServerGuardTest, ASandboxKeyOpensOnlyWhatItsOwnPageNeeds) {
    Site chat, captcha;
    // The app is signed in: its own client holds the API session's cookie, for 127.0.0.1 whatever
    // the port (cookies ignore ports).
    ASSERT_TRUE(os::HttpClient::shared().perform(os::HttpRequest::get(chat.origin() + "/login")).ok());
    ASSERT_FALSE(os::HttpClient::shared().cookies().headerFor(captcha.origin() + "/").empty());
    const auto home = os::Paths::home();
    std::filesystem::create_directories(home / "Library/Caches/imgcache/quenlowcore");
    ASSERT_TRUE(os::writeFileAtomically(home / "Library/Preferences/qbank.plist", "<plist>settings</plist>"));
    ASSERT_TRUE(os::writeFileAtomically(home / "Library/Caches/imgcache/quenlowcore/p.png", "PNG"));

    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    // Two remote pages, a page over the subject's pictures (isolated), and a site page shown as
    // content without script: each in the content origin below a key of its own.
    auto remote = addWebView(), other = addWebView(), pictures = addWebView(), content = addWebView();
    remote->loadRequest({chat.origin() + "/chat"});
    other->loadRequest({captcha.origin() + "/captcha"});
    pictures->loadHTMLString("<img src='p.png'>", "file://" + (home / "Library/Caches/imgcache/quenlowcore").string() + "/");
    content->loadRequest({captcha.origin() + "/news"}, ui::WebPageForm::NoScript);
    const auto src = sources(page, {remote, other, pictures, content});
    ASSERT_EQ(src.size(), 4u);
    const std::string remoteKey = rootOf(src[0]), otherKey = rootOf(src[1]), picturesKey = rootOf(src[2]),
                      contentKey = rootOf(src[3]);
    EXPECT_NE(remoteKey, otherKey);

    struct Case {
        const char* name;
        std::string path;
        int status;
        bool ui = false;  // asked of the UI's origin with the page's cookie, else of the content origin
    };
    const std::vector<Case> cases = {
        {.name = "its own page", .path = src[0], .status = 200},
        {.name = "more of its own site",
         .path = remoteKey + chat.net() + "/api/1.0/json/exam/DeleteUserNote/614/x",
         .status = 200},
        {.name = "another web view's site", .path = remoteKey + captcha.net() + "/captcha", .status = 403},
        {.name = "a site no web view shows", .path = remoteKey + "/net/http/127.0.0.1:1/x", .status = 403},
        {.name = "the settings", .path = remoteKey + "/home/Library/Preferences/qbank.plist", .status = 404},
        {.name = "the bundle", .path = remoteKey + "/bundle/Info.plist", .status = 404},
        {.name = "the pictures' own page", .path = src[2], .status = 200},
        {.name = "the subject's pictures",
         .path = picturesKey + "/home/Library/Caches/imgcache/quenlowcore/p.png",
         .status = 200},
        {.name = "the settings, by the pictures' key",
         .path = picturesKey + "/home/Library/Preferences/qbank.plist",
         .status = 404},
        {.name = "out of its folder by dots",
         .path = picturesKey + "/home/Library/Caches/imgcache/quenlowcore/../../../Preferences/qbank.plist",
         .status = 404},
        {.name = "a site, by the pictures' key", .path = picturesKey + chat.net() + "/chat", .status = 403},
        {.name = "another page's HTML below its key", .path = remoteKey + src[2].substr(picturesKey.size()), .status = 404},
        {.name = "a key no page holds", .path = "/sandbox/0123456789abcdef" + chat.net() + "/chat", .status = 404},
        {.name = "a site page shown as content", .path = src[3], .status = 200},
        {.name = "another site, by the content page's key", .path = contentKey + chat.net() + "/chat", .status = 403},
        {.name = "a file, by the content page's key", .path = contentKey + "/home/Library/Preferences/qbank.plist", .status = 404},
        {.name = "a site page in the UI's origin", .path = src[3], .status = 404, .ui = true},
        {.name = "a site in the UI's origin", .path = captcha.net() + "/news", .status = 404, .ui = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.ui ? page.get(c.path) : contentGet(c.path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
    }
    // No request a page made through the server carried the app's session; a site's own cookie
    // came back to that site only.
    const auto chatCookies = chat.cookies(), captchaCookies = captcha.cookies();
    ASSERT_EQ(chatCookies.size(), 3u);  // the app's sign-in, then the remote page's two
    EXPECT_EQ(chatCookies[0], "");
    EXPECT_EQ(chatCookies[1], "");
    EXPECT_EQ(chatCookies[2], "site=own");
    for (const auto& cookie : captchaCookies) EXPECT_EQ(cookie.find("QBSESSIONID"), std::string::npos) << cookie;

    // A page replaced takes what its key opened with it; a site no longer shown is not fetched.
    remote->loadRequest({chat.origin() + "/next"});
    content->loadRequest({bundleUrl() + "AboutSoft.html"}, ui::WebPageForm::NoScript);
    ASSERT_EQ(sources(page, {remote, content}).size(), 2u);
    EXPECT_EQ(contentGet(src[0])->status, 404);
    EXPECT_EQ(contentGet(src[3])->status, 404);
    os::HttpClient::shared().clearCookies();
}

// A page the app did not write goes to no file of the app's but those of its own folder: not by a
// file URL, not by the server's address, not by a bare path naming one. A page from the network
// goes to none; a page the app wrote leaves it to its delegate.
TEST_F(PageServerGuardTest, APageTheAppDidNotWriteOpensNoFileOutsideItsFolder) {
    Site site;
    const auto home = os::Paths::home();
    const std::string picturesUrl = "file://" + (home / "Library/Caches/imgcache/quenlowcore").string() + "/";
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto remote = addWebView(), help = addWebView(), handout = addWebView(), notice = addWebView(),
         pictures = addWebView(), built = addWebView();
    remote->loadRequest({site.origin() + "/captcha"});
    help->loadRequest({bundleUrl() + "AboutSoft.html"}, ui::WebPageForm::NoScript);
    handout->loadHTMLString("<a href='x'>handout</a>", "", ui::WebPageForm::NoScript);
    notice->loadHTMLString("<a href='x'>notice</a>", "");
    pictures->loadHTMLString("<img src='p.png'>", picturesUrl, ui::WebPageForm::NoScript);
    built->loadHTMLString("<html><head>" + web::PagePolicy("n0nce").metaTag() + "</head><body></body></html>", bundleUrl(),
                          ui::WebPageForm::AppBuilt);
    const auto src = sources(page, {remote, help, handout, notice, pictures, built});
    ASSERT_EQ(src.size(), 6u);
    const std::string settings = "/home/Library/Preferences/qbank.plist";
    const std::string settingsFile = "file://" + home.string() + "/Library/Preferences/qbank.plist";
    struct Case {
        const char* name;
        std::shared_ptr<ui::WebView> from;
        std::string url;      // as the page names it
        std::string asked{};  // what the delegate is asked; "" when refused outright
    };
    const std::vector<Case> cases = {
        {.name = "a file link", .from = remote, .url = settingsFile},
        {.name = "a file by the server's address below its key", .from = remote, .url = rootOf(src[0]) + settings},
        {.name = "a file by the server's address", .from = remote, .url = settings},
        {.name = "the bundle's page", .from = remote, .url = "/bundle/AboutSoft.html"},
        {.name = "a file by its bare path", .from = remote, .url = home.string() + "/Library/Preferences/qbank.plist"},
        {.name = "its site's next page", .from = remote, .url = site.origin() + "/next", .asked = site.origin() + "/next"},
        {.name = "a help page's link to the next",
         .from = help,
         .url = "/bundle/other.html",
         .asked = bundleUrl() + "other.html"},
        {.name = "a help page's link to the settings", .from = help, .url = settings},
        {.name = "a handout's file link", .from = handout, .url = settingsFile},
        {.name = "a handout's link by the server's address", .from = handout, .url = settings},
        {.name = "a handout's link by the bare path", .from = handout, .url = home.string() + "/Library/Preferences/qbank.plist"},
        {.name = "a handout's link to the bundle", .from = handout, .url = "/bundle/AboutSoft.html"},
        {.name = "a handout's link to a site", .from = handout, .url = site.origin() + "/x", .asked = site.origin() + "/x"},
        {.name = "an isolated notice's file link", .from = notice, .url = settingsFile},
        {.name = "an isolated notice's link below its key", .from = notice, .url = rootOf(src[3]) + settings},
        {.name = "a picture page's own picture",
         .from = pictures,
         .url = "/home/Library/Caches/imgcache/quenlowcore/p.png",
         .asked = picturesUrl + "p.png"},
        {.name = "a picture page's settings", .from = pictures, .url = settings},
        {.name = "out of a picture page's folder by dots",
         .from = pictures,
         .url = picturesUrl + "..%2F..%2F..%2FPreferences%2Fqbank.plist"},
        {.name = "a page the app wrote: its delegate decides", .from = built, .url = settings, .asked = settingsFile},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = webLog->asked.size();
        const ui::WebPage loaded = c.from->page();
        // A link to the app's own scheme after it: once the delegate is asked that, the page's
        // navigation before it has been dealt with.
        const std::string marker = "qbprotocol://marker/" + std::to_string(++n);
        const auto view = static_cast<long long>(c.from->viewId());
        ASSERT_TRUE(page.input({os::Value::object({{"type", "navigate"}, {"view", view}, {"url", c.url}}),
                                os::Value::object({{"type", "navigate"}, {"view", view}, {"url", marker}})}));
        ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return !webLog->asked.empty() && webLog->asked.back() == marker; }, 10));
        std::vector<std::string> asked(webLog->asked.begin() + static_cast<long>(before), webLog->asked.end() - 1);
        EXPECT_EQ(asked, c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
        if (c.asked.empty()) {
            EXPECT_EQ(c.from->page().loadId, loaded.loadId);
        } else {
            EXPECT_EQ(c.from->page().url, c.asked);
            // Back to where it was, for the next case.
            if (!loaded.html.empty())
                c.from->loadHTMLString(loaded.html, loaded.baseURL, loaded.form);
            else
                c.from->loadRequest({loaded.url}, loaded.form);
        }
    }
}

// A page of the folders shown as content lives in the UI's origin: its frames, objects and new
// windows of the folders' files would be served with the page's cookie. A file is served as a
// document only where a web view was given it as its page; as a picture, style or media it loads
// as before. A site's page is not served there at all (it lives in the content origin).
TEST_F(PageServerGuardTest, ContentFramesNoFileNoWebViewShows) {
    Site site;
    const auto home = os::Paths::home();
    for (const char* folder : {"Library/Preferences", "Library/Caches/imgcache/quenlowcore", "Documents"})
        std::filesystem::create_directories(home / folder);
    ASSERT_TRUE(os::writeFileAtomically(home / "Library/Preferences/qbank.plist", "<plist>settings</plist>"));
    ASSERT_TRUE(os::writeFileAtomically(home / "Library/Caches/imgcache/quenlowcore/p.png", "PNG"));
    ASSERT_TRUE(os::writeFileAtomically(home / "Documents/shown.html", "<p>shown</p>"));
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto news = addWebView(), help = addWebView(), shown = addWebView();
    news->loadRequest({site.origin() + "/news.html"}, ui::WebPageForm::NoScript);
    help->loadRequest({bundleUrl() + "AboutSoft.html#top"}, ui::WebPageForm::NoScript);
    shown->loadRequest({"file://" + (home / "Documents/shown.html").string()}, ui::WebPageForm::NoScript);
    ASSERT_EQ(sources(page, {news, help, shown}).size(), 3u);

    const std::string settings = "/home/Library/Preferences/qbank.plist";
    struct Case {
        const char* name;
        std::string path;
        std::string dest;  // Sec-Fetch-Dest
        int status;
    };
    const std::vector<Case> cases = {
        {"the settings in a frame", settings, "iframe", 403},
        {"the settings in an old frame set", settings, "frame", 403},
        {"the settings as an object", settings, "object", 403},
        {"the settings as an embed", settings, "embed", 403},
        {"the settings in a window of their own", settings, "document", 403},
        {"the settings in a fenced frame", settings, "fencedframe", 403},
        {"a bundle page no web view shows", "/bundle/Info.plist", "iframe", 403},
        {"the help page its web view shows", "/bundle/AboutSoft.html", "iframe", 200},
        {"the help page, its query aside", "/bundle/AboutSoft.html?x=1", "iframe", 200},
        {"the help page, encoded otherwise", "/bundle/About%53oft.html", "iframe", 200},
        {"a home page a web view shows", "/home/Documents/shown.html", "iframe", 200},
        {"a picture of the home", "/home/Library/Caches/imgcache/quenlowcore/p.png", "image", 200},
        {"the bundle's style", "/bundle/main.css", "style", 200},
        {"the site page", site.net() + "/news.html", "iframe", 404},
    };
    auto get = [&](const std::string& path, const std::string& dest) {
        httplib::Client client("127.0.0.1", server->port());
        return client.Get(path.c_str(),
                          {{"Cookie", page.cookie()}, {"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", dest}});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = get(c.path, c.dest);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        if (c.status != 200) {
            EXPECT_EQ(r->body.find("settings"), std::string::npos);
        }
    }
    // A page the web view no longer shows is no longer served as one.
    help->loadRequest({site.origin() + "/next.html"}, ui::WebPageForm::NoScript);
    ASSERT_EQ(sources(page, {help}).size(), 1u);
    EXPECT_EQ(get("/bundle/AboutSoft.html", "iframe")->status, 403);
}

TEST_F(PageServerGuardTest, SlowBodiesLeaveThePageAnswering) {
    addCountingButton();
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));
    // Seventy posts with the page's cookie and origin, each promising a long body and sending its
    // first byte only: more than the server has threads.
    auto slow = connectSending(70, "POST /input HTTP/1.1\r\nHost: " + own() + "\r\nCookie: " + cookie() +
                                       "\r\nOrigin: http://" + own() +
                                       "\r\nSec-Fetch-Site: same-origin\r\nContent-Type: application/json\r\n"
                                       "Content-Length: 100000\r\n\r\n{");
    // The page's taps and files are answered ...
    ASSERT_EQ(page.inputStatus({os::Value::object({{"type", "tap"}, {"x", 60}, {"y", 180}})}), 204);
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return taps == 1; }, 10));
    auto r = page.get("/bundle/Info.plist");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // ... while the slow bodies are all still awaited: none had to end to make room.
    for (size_t i = 0; i < slow.size(); ++i) EXPECT_FALSE(slow[i]->heard()) << i;
}

// The content origin is a second door to the app: it answers only what a page's key opens, for
// reading, to a page in a frame, at its own name; no cookie opens it, and neither the page's
// event stream nor its input is there. Slow and held connections to it are dropped as the page's.
TEST_F(PageServerGuardTest, TheContentOriginOpensOnlyForItsPagesKeys) {
    Site site;
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));
    const std::vector<std::string> src = {showSitePage(page, site.origin())};
    const std::string key = rootOf(src[0]);
    const std::string contentPort = std::to_string(server->contentPort());
    const std::string tap = R"({"tab":"the-page-tab","events":[{"type":"tap","x":60,"y":180}]})";
    struct Case {
        const char* name;
        std::string method = "GET";
        std::string path;
        std::string host{};    // the content origin's own when empty
        bool cookie = false;   // the page's token cookie (cookies ignore ports)
        std::string origin{};  // none when empty
        std::string dest = "iframe";  // Sec-Fetch-Dest; none when empty
        std::string accept{};
        int status;
    };
    const std::vector<Case> cases = {
        {.name = "its page, as its frame asks", .path = src[0], .status = 200},
        {.name = "its page at localhost", .path = src[0], .host = "localhost:" + contentPort, .status = 200},
        {.name = "a picture of its site", .path = key + site.net() + "/p.png", .dest = "image", .status = 200},
        {.name = "a fetch of its own", .path = key + site.net() + "/data", .origin = "null", .dest = "empty", .status = 200},
        {.name = "another local server's page",
         .path = src[0],
         .origin = "http://127.0.0.1:1",
         .dest = "empty",
         .status = 403},
        {.name = "the UI page's origin claimed",
         .path = src[0],
         .origin = "http://127.0.0.1:" + std::to_string(server->port()),
         .dest = "empty",
         .status = 403},
        {.name = "a rebound DNS name", .path = src[0], .host = "rebind.example:" + contentPort, .status = 403},
        {.name = "the page's port as host", .path = src[0], .host = own(), .status = 403},
        {.name = "a window of its own", .path = src[0], .dest = "document", .status = 403},
        {.name = "a worker", .path = src[0], .dest = "worker", .status = 403},
        {.name = "no key: the bundle", .path = "/bundle/Info.plist", .status = 403},
        {.name = "no key, with the page's cookie", .path = "/bundle/Info.plist", .cookie = true, .status = 403},
        {.name = "no key: the page itself", .path = "/", .cookie = true, .dest = "document", .status = 403},
        {.name = "no key: its site", .path = site.net() + "/news.html", .cookie = true, .status = 403},
        {.name = "the event stream",
         .path = "/events?tab=content-tab",
         .cookie = true,
         .dest = "empty",
         .accept = "text/event-stream",
         .status = 403},
        {.name = "the event stream below a key",
         .path = key + "/events?tab=content-tab",
         .dest = "empty",
         .accept = "text/event-stream",
         .status = 404},
        {.name = "input", .method = "POST", .path = "/input", .cookie = true, .origin = "http://" + own(), .dest = "empty", .status = 405},
        {.name = "input below a key", .method = "POST", .path = key + "/input", .dest = "empty", .status = 405},
        {.name = "a key no page holds", .path = "/sandbox/0123456789abcdef" + site.net() + "/news.html", .status = 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers{{"Host", c.host.empty() ? ownContent() : c.host}};
        if (c.cookie) headers.emplace("Cookie", cookie());
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        if (!c.dest.empty()) headers.emplace("Sec-Fetch-Dest", c.dest);
        if (!c.accept.empty()) headers.emplace("Accept", c.accept);
        httplib::Client client("127.0.0.1", server->contentPort());
        client.set_read_timeout(10, 0);  // a stream that opened would never end
        auto r = c.method == "GET" ? client.Get(c.path.c_str(), headers)
                                   : client.Post(c.path.c_str(), headers, tap, "application/json");
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status) << r->body;
        if (r->status == 403 || r->status == 405) {
            EXPECT_EQ(r->get_header_value("Connection"), "close");
        }
    }
    t::pump();
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(server->hasPage()) << "the page's stream was taken";

    // Twenty connections that never finish their headers, and as many that trickle theirs: the
    // key still opens at once, the page still drives the app, and they are dropped by their time.
    const std::string head = "GET " + src[0] + " HTTP/1.1\r\nHost: " + ownContent() + "\r\n";
    auto held = connectSending(20, head, server->contentPort());
    auto slow = connectSending(20, head + "X-Slow: ", server->contentPort());
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            for (auto& c : slow) c->send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    auto r = contentGet(src[0], {{"Sec-Fetch-Dest", "iframe"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ASSERT_EQ(page.inputStatus({os::Value::object({{"type", "tap"}, {"x", 60}, {"y", 180}})}), 204);
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return taps == 1; }, 5));
    for (auto* c : {held.front().get(), slow.back().get()}) {
        bool closed = false;
        for (int tries = 0; tries < 4 && !closed; ++tries) closed = c->readToEnd().second;
        EXPECT_TRUE(closed);
    }
    done = true;
    trickle.join();
}

// Sites that trickle hold the content origin's threads, each for a fetch's time at most, and
// never the page's: with more pictures asked of such a site than the page server has threads,
// the page's taps and files are answered at once, and every picture is answered by its time.
TEST_F(PageServerGuardTest, SlowSitesHoldOnlyTheContentOriginsThreads) {
    constexpr double kFetchSeconds = 3;
    restart([&](web::UiServerOptions& opt) { opt.siteFetchTimeout = kFetchSeconds; });
    TricklingSite site;
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));
    const std::string src = showSitePage(page, site.origin());
    // Every thread of the content origin fetches from the site.
    auto pictures = askPictures(src, site, 70);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(page.inputStatus({os::Value::object({{"type", "tap"}, {"x", 60}, {"y", 180}})}), 204);
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return taps == 1; }, 2));
    auto file = page.get("/bundle/Info.plist");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    for (size_t i = 0; i < pictures.size(); ++i) {
        auto answer = pictures[i]->readAnswer();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->rfind("HTTP/1.1 502", 0), 0u) << i;
    }
}

// A trickling site's pictures hold every thread of the content origin, each fetch with its own
// time of 30 s, and the user leaves the site's page (its web view goes): the fetches stop there
// and then, every picture is answered, the site sees each of its connections close, and the next
// page in the content origin is served at once.
TEST_F(PageServerGuardTest, AWebViewThatGoesStopsItsSiteFetches) {
    TricklingSite site;
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));
    std::shared_ptr<ui::WebView> news;
    const std::string src = showSitePage(page, site.origin(), &news);
    auto pictures = askPictures(src, site, kContentThreads + 4);
    ASSERT_FALSE(HasFailure());

    news->removeFromSuperview();
    news.reset();
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return site.open() == 0; }, 10))
        << site.open() << " fetches of a page no web view shows still run";
    for (size_t i = 0; i < pictures.size(); ++i) {
        auto answer = pictures[i]->readAnswer();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->rfind("HTTP/1.1 200", 0), std::string::npos) << i << ": " << *answer;
    }
    auto next = addWebView();
    next->loadHTMLString("<p id=\"next\">next</p>", bundleUrl());
    const auto nextSrc = sources(page, {next});
    ASSERT_EQ(nextSrc.size(), 1u);
    RawConnection asked(server->contentPort());
    ASSERT_TRUE(asked.send("GET " + nextSrc[0] + " HTTP/1.1\r\nHost: " + ownContent() + "\r\nSec-Fetch-Dest: iframe\r\n\r\n"));
    auto answer = asked.readAnswer();
    ASSERT_TRUE(answer) << "no thread of the content origin is free";
    EXPECT_EQ(answer->rfind("HTTP/1.1 200", 0), 0u) << *answer;
    EXPECT_NE(answer->find("id=\"next\""), std::string::npos);
}

// The server stops (the app quits) while a trickling site's fetches hold its content threads:
// they stop with it, and it returns long before a fetch's own time (30 s) is out.
TEST_F(PageServerGuardTest, StoppingTheServerStopsItsSiteFetches) {
    TricklingSite site;
    PageClient page(server->port(), server->token(), "the-page-tab");
    ASSERT_TRUE(page.next("tree"));
    auto pictures = askPictures(showSitePage(page, site.origin()), site, kContentThreads);
    ASSERT_FALSE(HasFailure());
    page.close();
    const auto began = std::chrono::steady_clock::now();
    server->stop();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(took, 5) << "the stop waited for the site";
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return site.open() == 0; }, 10)) << site.open();
}
