// The page server under attack, over real HTTP: pages of other origins (another local server's
// page gets the token cookie, cookies ignoring ports), rebound DNS names, a tab taken over, web
// views' pages that must not reach the app, and connections that hold the server's threads.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/Button.h"
#include "platform/web/PagePolicy.h"
#include "tests/platform/web/PageClient.h"

using namespace webtest;

namespace {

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
    struct Case {
        const char* name;
        std::string html;
        ui::WebPageForm form;
        std::string named;      // as the tree names it
        bool isolated;          // served below the sandbox root, with the bridge
        std::string sandbox{};  // the sandbox its policy header asks for ("" for none)
    };
    const std::vector<Case> cases = {
        {.name = "server html",
         .html = served,
         .form = ui::WebPageForm::Isolated,
         .named = "isolated",
         .isolated = true,
         .sandbox = "sandbox allow-scripts allow-forms;"},
        {.name = "a question page", .html = built, .form = ui::WebPageForm::AppBuilt, .named = "app", .isolated = false},
        {.name = "app-built without a policy",
         .html = served,
         .form = ui::WebPageForm::AppBuilt,
         .named = "isolated",
         .isolated = true,
         .sandbox = "sandbox allow-scripts allow-forms;"},
        {.name = "bank html as content",
         .html = served,
         .form = ui::WebPageForm::NoScript,
         .named = "noscript",
         .isolated = false,
         .sandbox = "sandbox allow-same-origin;"},
    };
    std::string knownRoot;  // the sandbox root, from the first isolated page
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wv = addWebView();
        wv->loadHTMLString(c.html, bundleUrl(), c.form);
        auto tree = page.next("tree", [&](const os::Value& t) {
            auto* n = findNode(t["root"], wv->viewId());
            return n && static_cast<std::uint64_t>((*n)["loadId"].intValue()) == wv->page().loadId;
        });
        ASSERT_TRUE(tree);
        const os::Value& node = *findNode((*tree)["root"], wv->viewId());
        EXPECT_EQ(node["form"].str(), c.named);
        const std::string src = node["src"].str();
        const auto below = src.find("/bundle/");
        ASSERT_NE(below, std::string::npos) << src;
        const std::string sandboxRoot = src.substr(0, below);
        EXPECT_EQ(sandboxRoot.rfind("/sandbox/", 0) == 0, c.isolated) << src;
        if (c.isolated) knownRoot = sandboxRoot;
        ASSERT_FALSE(knownRoot.empty());

        // Where the page loads it: an isolated page with no cookie (its frame sends none) ...
        httplib::Client client("127.0.0.1", server->port());
        auto r = c.isolated ? client.Get(src.c_str(), {{"Host", "localhost:" + std::to_string(server->port())}})
                            : page.get(src);
        ASSERT_EQ(r->status, 200);
        const std::string csp = r->get_header_value("Content-Security-Policy");
        EXPECT_EQ(csp.find("sandbox") != std::string::npos, !c.sandbox.empty()) << csp;
        if (!c.sandbox.empty()) {
            EXPECT_EQ(csp.rfind(c.sandbox, 0), 0u) << csp;
        }
        // ... with its bridge first in its head, speaking to the UI page's origin as it was opened.
        const auto bridge = r->body.find("(\"http://localhost:" + std::to_string(server->port()) + "\");</script>");
        EXPECT_EQ(bridge != std::string::npos, c.isolated);
        if (c.isolated) {
            EXPECT_EQ(r->body.find("<HEAD><script>("), served.find("<HEAD>"));
        }
        // ... and never where the other form would load it.
        const std::string elsewhere = c.isolated ? src.substr(below) : knownRoot + src;
        EXPECT_EQ(page.get(elsewhere)->status, 404) << elsewhere;
        if (c.isolated) {
            EXPECT_EQ(client.Post(src.c_str(), "{}", "application/json")->status, 405);
            EXPECT_EQ(client.Get((sandboxRoot + "/events").c_str())->status, 404);
            // Its navigations come as its own addresses; the app sees its own URLs.
            ASSERT_TRUE(page.input({os::Value::object({{"type", "navigate"},
                                                       {"view", static_cast<long long>(wv->viewId())},
                                                       {"url", sandboxRoot + "/bundle/next.html"}})}));
            os::RunLoop::main().runUntil(
                [&] { return !webLog->asked.empty() && webLog->asked.back() == bundleUrl() + "next.html"; }, 10);
            EXPECT_EQ(webLog->asked.back(), bundleUrl() + "next.html");
        }

        // Script calls: a page that must run no script is not even asked.
        int asked = 0;
        page.onEval = [&](const os::Value&) {
            ++asked;
            return std::optional<std::string>("answer");
        };
        wv->loadHTMLString(c.html, bundleUrl(), c.form);
        ASSERT_TRUE(page.next("tree", [&](const os::Value& t) {
            auto* n = findNode(t["root"], wv->viewId());
            return n && static_cast<std::uint64_t>((*n)["loadId"].intValue()) == wv->page().loadId;
        }));
        EXPECT_EQ(wv->stringByEvaluatingJavaScriptFromString("document.title"),
                  c.form == ui::WebPageForm::NoScript ? "" : "answer");
        EXPECT_EQ(asked, c.form == ui::WebPageForm::NoScript ? 0 : 1);
        page.onEval = nullptr;
        wv->removeFromSuperview();
    }
}

TEST_F(PageServerGuardTest, HeldAndSlowConnectionsLeaveTheServerToThePage) {
    const std::string request = "GET /events?tab=held-tab-%d HTTP/1.1\r\nHost: " + own() + "\r\nCookie: " + cookie() +
                                "\r\nSec-Fetch-Site: same-origin\r\nAccept: text/event-stream\r\n\r\n";
    // Twenty connections that never finish their headers.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nHost: " + own() + "\r\n"));
    }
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
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 1000; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(slow.back()->send("GET /bundle/Info.plist HTTP/1.1\r\nHost: " + own() + "\r\nX-Slow: "));
    }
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
