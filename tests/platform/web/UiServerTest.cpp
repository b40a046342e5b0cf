// The UI server on loopback, with a stand-in for the browser page speaking its protocol over
// real HTTP: the token, the tree, input in order, web views' pages, script calls and the
// headless behaviour when no page is open.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/AtomicFile.h"
#include "platform/os/AudioPlayer.h"
#include "platform/os/Bundle.h"
#include "platform/os/ListenThread.h"
#include "platform/os/RunLoop.h"
#include "platform/os/StartGate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/web/PageAudio.h"
#include "platform/web/PagePolicy.h"
#include "platform/web/UiServer.h"
#include "tests/platform/web/PageClient.h"

namespace t = ui::testing;

using namespace webtest;

TEST_F(UiServerTest, EveryRequestNeedsTheTokenWhichMovesIntoACookie) {
    httplib::Client c("127.0.0.1", server->port());
    std::string cookie = "qbank_token_" + std::to_string(server->port()) + "=" + server->token();
    for (const char* path : {"/", "/events", "/app/main.js", "/bundle/Info.plist", "/input"})
        EXPECT_EQ(c.Get(path)->status, 403) << path;
    EXPECT_EQ(c.Post("/input", "{\"events\":[]}", "application/json")->status, 403);
    EXPECT_EQ(c.Get("/", {{"Cookie", "qbank_token_1=" + server->token()}})->status, 403);  // another port's cookie
    EXPECT_EQ(c.Get(("/?token=" + server->token() + "0").c_str())->status, 403);

    auto entry = c.Get(("/?token=" + server->token()).c_str());
    EXPECT_EQ(entry->status, 303);
    EXPECT_EQ(entry->get_header_value("Location"), "/");
    EXPECT_EQ(entry->get_header_value("Set-Cookie"), cookie + "; Path=/; HttpOnly; SameSite=Strict");

    auto page = c.Get("/", {{"Cookie", "other=1; " + cookie}});
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("/app/main.js"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(c.Get("/bundle/Info.plist", {{"Cookie", cookie}})->status, 200);
    EXPECT_EQ(c.Get("/bundle/..%2fweb%2fdevice.html", {{"Cookie", cookie}})->status, 403);
    EXPECT_EQ(c.Get("/fonts/unknown.ttf", {{"Cookie", cookie}})->status, 404);
}

// The app's own style, scripts and pictures stay the same while it runs, so a question page that
// loads them again takes them from the browser's cache; pages, the home's files (a bank update
// replaces its pictures) and refusals are never kept.
TEST_F(UiServerTest, OnlyTheAppsOwnFilesAreKeptByTheBrowser) {
    httplib::Client c("127.0.0.1", server->port());
    const httplib::Headers cookie{{"Cookie", "qbank_token_" + std::to_string(server->port()) + "=" + server->token()}};
    ASSERT_TRUE(os::writeFileAtomically(os::Paths::home() / "Library/Caches/p.png", "png"));
    struct Case {
        const char* path;
        int status;
        const char* cache;
    };
    const Case cases[] = {
        {"/bundle/jquery-3.6.1.min.js", 200, "private, max-age=3600"},
        {"/bundle/main.css", 200, "private, max-age=3600"},
        {"/bundle/right.png", 200, "private, max-age=3600"},
        {"/bundle/AboutSoft.html", 200, "no-store"},
        {"/bundle/missing.png", 404, "no-store"},
        {"/home/Library/Caches/p.png", 200, "no-store"},
        {"/app/main.js", 200, "no-store"},
    };
    for (const auto& k : cases) {
        auto r = c.Get(k.path, cookie);
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path;
        EXPECT_EQ(r->get_header_value("Cache-Control"), k.cache) << k.path;
    }
}

TEST_F(UiServerTest, BackgroundLibrariesWaitForTheFirstTree) {
    // A thread that would open a large library waits while the server has sent no tree.
    std::atomic<bool> through{false};
    std::thread background([&] {
        os::startGate::wait();
        through = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(through);
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    background.join();  // released by the tree, well before the wait's bound
    EXPECT_TRUE(through);
}

TEST_F(UiServerTest, TheTreeGoesOutOncePerTurnAndInputComesBackInOrder) {
    auto label = std::make_shared<ui::Label>(ui::Rect{10, 80, 300, 30}, "one");
    auto field = std::make_shared<ui::TextField>(ui::Rect{10, 120, 300, 30});
    auto button = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{10, 160, 100, 40});
    std::vector<std::string> log;
    button->addTarget(ui::TouchUpInside, [&](ui::Control&) { log.push_back("tap with " + field->text()); });
    field->addTarget(ui::EditingChanged, [&](ui::Control&) { log.push_back("text " + field->text()); });
    for (auto& v : {label->sharedSelf(), field->sharedSelf(), button->sharedSelf()}) vc->view()->addSubview(v);

    PageClient page(server->port(), server->token());
    auto first = page.next("tree");
    ASSERT_TRUE(first);
    EXPECT_TRUE(server->hasPage());
    EXPECT_EQ((*first)["screen"]["width"].doubleValue(), 320);
    EXPECT_EQ((*findNode((*first)["root"], label->viewId()))["lines"].at(0)["text"].str(), "one");

    // Many changes in one turn make one tree.
    auto before = server->stats().treesSent;
    os::RunLoop::main().post([&] {
        label->setText("two");
        label->setText("three");
        field->setText("x");
    });
    auto tree = page.next("tree",
                          [&](const os::Value& t) { return (*findNode(t["root"], label->viewId()))["text"].str() == "three"; });
    ASSERT_TRUE(tree);
    EXPECT_EQ(server->stats().treesSent, before + 1);

    // Input in order: typing, then a tap that sees what was typed; the tree acknowledges it.
    long long f = static_cast<long long>(field->viewId());
    ASSERT_TRUE(page.input({os::Value::object({{"type", "edit"}, {"view", f}, {"start", 0}, {"remove", 1}, {"insert", "a"}}),
                            os::Value::object({{"type", "edit"}, {"view", f}, {"start", 1}, {"remove", 0}, {"insert", "b"}}),
                            os::Value::object({{"type", "tap"}, {"x", 60}, {"y", 180}})}));
    auto acked = page.next("tree", [&](const os::Value& t) { return t["ack"].intValue() == page.lastSeq(); });
    ASSERT_TRUE(acked);
    EXPECT_EQ((std::vector<std::string>{"text a", "text ab", "tap with ab"}), log);
    auto* fieldNode = findNode((*acked)["root"], field->viewId());
    EXPECT_EQ((*fieldNode)["text"].str(), "ab");
    EXPECT_TRUE((*fieldNode)["editing"].boolValue());
    EXPECT_TRUE((*acked)["keyboard"].isArray());

    // A page that connects takes over; the one before is told.
    PageClient second(server->port(), server->token());
    EXPECT_TRUE(second.next("tree"));
    EXPECT_TRUE(page.next("bye"));
}

TEST_F(UiServerTest, WithNoPageTheAppRunsAsHeadless) {
    auto wv = addWebView();
    wv->loadHTMLString("<p>x</p>", bundleUrl(), ui::WebPageForm::NoScript);
    t::pump();
    EXPECT_EQ(webLog->finished, 1);
    EXPECT_EQ(wv->stringByEvaluatingJavaScriptFromString("1+1"), "");

    // A page opened later draws the current page of the web view.
    PageClient page(server->port(), server->token());
    auto tree = page.next("tree");
    ASSERT_TRUE(tree);
    auto src = (*findNode((*tree)["root"], wv->viewId()))["src"].str();
    EXPECT_EQ(src, "/bundle/?qbpage=" + std::to_string(wv->viewId()) + "." + std::to_string(wv->page().loadId));
    EXPECT_EQ(page.get(src)->body, "<p>x</p>");
}

TEST_F(UiServerTest, WebViewsLoadInThePageWhichAnswersScriptsAndNavigations) {
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto wv = addWebView();
    web::PagePolicy policy("abc123");
    const std::string picture = "file://" + os::Paths::home().string() + "/Library/Caches/p.png";
    policy.allowPicture(picture);
    policy.allowPicture(bundleUrl() + "right.png");
    std::string html = "<html><head>" + policy.metaTag() + "</head><body><img src='" + picture +
                       "'><textarea id='textarea_reply'></textarea></body></html>";
    wv->loadHTMLString(html, bundleUrl(), ui::WebPageForm::AppBuilt);
    auto tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    std::string src = (*findNode((*tree)["root"], wv->viewId()))["src"].str();
    EXPECT_EQ((*findNode((*tree)["root"], wv->viewId()))["form"].str(), "app");
    auto loadId = static_cast<long long>(wv->page().loadId);
    // The page loads it from the server, file URLs of the home made the server's own.
    auto served = page.get(src);
    ASSERT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Cache-Control"), "no-store");
    EXPECT_NE(served->body.find("<img src='/home/Library/Caches/p.png'>"), std::string::npos);
    // Its policy names the pictures it allows by this server's whole addresses (a source is never a bare path).
    const std::string own = "http://127.0.0.1:" + std::to_string(server->port());
    auto range = web::PagePolicy::policyInPage(served->body);
    ASSERT_TRUE(range);
    const std::string servedPolicy = served->body.substr(range->first, range->second);
    for (const std::string& source : {own + "/bundle/right.png", own + "/home/Library/Caches/p.png"})
        EXPECT_NE(servedPolicy.find(" " + source), std::string::npos) << servedPolicy;
    EXPECT_EQ(served->body.find("file:"), std::string::npos);
    t::pump();
    EXPECT_EQ(webLog->finished, 0);  // until the page says the iframe loaded

    long long id = static_cast<long long>(wv->viewId());
    ASSERT_TRUE(page.input({os::Value::object({{"type", "loaded"}, {"view", id}, {"loadId", loadId}})}));
    os::RunLoop::main().runUntil([&] { return webLog->finished == 1; }, 10);
    EXPECT_EQ(webLog->finished, 1);

    // A script call blocks until the page answers, with the page's nonce to run under.
    os::Value asked;
    page.onEval = [&](const os::Value& e) -> std::optional<std::string> {
        asked = e;
        return e["script"].str() == "document.getElementById('textarea_reply').value" ? std::optional<std::string>("my answer")
                                                                                      : std::nullopt;
    };
    EXPECT_EQ(wv->stringByEvaluatingJavaScriptFromString("document.getElementById('textarea_reply').value"), "my answer");
    EXPECT_EQ(asked["nonce"].str(), "abc123");
    EXPECT_EQ(static_cast<std::uint64_t>(asked["view"].intValue()), wv->viewId());
    // Unanswered, it gives up after the time-out with empty text.
    EXPECT_EQ(wv->stringByEvaluatingJavaScriptFromString("slow()"), "");

    // The page's navigations go to the delegate first: the app's scheme is refused and the page
    // stays; a page of the bundle it allows is then loaded.
    ASSERT_TRUE(page.input({os::Value::object({{"type", "navigate"}, {"view", id}, {"url", "qbprotocol://replyclick/B"}}),
                            os::Value::object({{"type", "navigate"}, {"view", id}, {"url", "qbprotocol://favClick/"}}),
                            os::Value::object({{"type", "navigate"}, {"view", id}, {"url", "/bundle/other.html"}})}));
    os::RunLoop::main().runUntil([&] { return webLog->asked.size() == 4; }, 10);
    ASSERT_EQ(webLog->asked.size(), 4u);
    EXPECT_EQ(webLog->asked[1], "qbprotocol://replyclick/B");
    EXPECT_EQ(webLog->asked[2], "qbprotocol://favClick/");
    EXPECT_EQ(webLog->asked[3], bundleUrl() + "other.html");
    EXPECT_EQ(wv->page().url, bundleUrl() + "other.html");
    // A page the app did not build is shown isolated.
    auto next = page.next("tree", [&](const os::Value& t) {
        auto* n = findNode(t["root"], wv->viewId());
        const std::string src = n ? (*n)["src"].str() : "";
        return src.rfind("/sandbox/", 0) == 0 && src.size() > 18 && src.substr(src.size() - 18) == "/bundle/other.html" &&
               (*n)["form"].str() == "isolated";
    });
    EXPECT_TRUE(next);
    EXPECT_EQ(page.get(src)->status, 404);  // the replaced page is gone

    // The page goes before the load is reported: it finishes as headless.
    page.close();
    os::RunLoop::main().runUntil([&] { return webLog->finished == 2; }, 10);
    EXPECT_EQ(webLog->finished, 2);
    EXPECT_FALSE(server->hasPage());
}

TEST_F(UiServerTest, ASecondServerOnThePortIsRefusedAndTheFirstKeepsIt) {
    struct Case {
        const char* name;
        int port;
        int contentPort;
        std::string refused;  // the error's start
    };
    const std::string own = "cannot listen on 127.0.0.1:";
    const std::vector<Case> cases = {
        {.name = "the page's port",
         .port = server->port(),
         .contentPort = 0,
         .refused = own + std::to_string(server->port()) + ": the port is in use"},
        {.name = "the content's port",
         .port = 0,
         .contentPort = server->contentPort(),
         .refused = own + std::to_string(server->contentPort()) + " for the web views' content: the port is in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        web::UiServerOptions opt;
        opt.port = c.port;
        opt.contentPort = c.contentPort;
        opt.printAddress = false;
        web::UiServer second(opt);
        std::string error;
        EXPECT_FALSE(second.start(&error));
        EXPECT_TRUE(second.portTaken());
        EXPECT_EQ(error.rfind(c.refused, 0), 0u) << error;
    }
    // Every connection still comes to the first, with its token; the content's to its door.
    PageClient page(server->port(), server->token());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(page.get("/bundle/Info.plist")->status, 200) << i;
        auto content = contentGet("/sandbox/0123456789abcdef/bundle/Info.plist");
        ASSERT_TRUE(content) << i;
        EXPECT_EQ(content->body, "This page is gone.\n") << i;
    }
}

TEST_F(UiServerTest, AnIdleStreamSleepsAndNoticesThePageGoing) {
    // Nothing is written to a stream while nothing changes: the page's end of the socket going is
    // what wakes the server.
    std::optional<PageClient> page;
    page.emplace(server->port(), server->token());
    ASSERT_TRUE(page->next("tree"));
    EXPECT_TRUE(server->hasPage());
    os::RunLoop::main().runUntil([] { return false; }, 1.5);
    EXPECT_EQ(page->comments(), 0) << "the stream woke to write while idle";
    page.reset();
    EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return !server->hasPage(); }, 5));
}

TEST_F(UiServerTest, OnlySitesTheAppOpenedAreFetchedForThePage) {
    httplib::Server site;
    site.Get("/captcha",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("<p>captcha 42</p>", "text/html"); });
    int port = site.bind_to_any_port("127.0.0.1");
    std::thread siteThread = os::startListening(site);

    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto wv = addWebView();
    wv->loadRequest({"http://127.0.0.1:" + std::to_string(port) + "/captcha"}, ui::WebPageForm::NoScript);
    auto tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    const os::Value& node = *findNode((*tree)["root"], wv->viewId());
    const std::string src = node["src"].str();
    const std::string net = "/net/http/127.0.0.1:" + std::to_string(port);
    // Fetched in the content origin, below its page's key, with its bridge.
    EXPECT_EQ(node["content"].intValue(), server->contentPort());
    ASSERT_EQ(src.rfind("/sandbox/", 0), 0u) << src;
    const std::string root = src.substr(0, src.find("/net/"));
    EXPECT_EQ(root + net + "/captcha", src);
    auto fetched = contentGet(src);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_NE(fetched->body.find("<p>captcha 42</p>"), std::string::npos) << fetched->body;
    // Its key opens no other site, and the UI's origin fetches none.
    EXPECT_EQ(contentGet(root + "/net/http/127.0.0.1:" + std::to_string(server->port()) + "/app/device.html")->status, 403);
    EXPECT_EQ(contentGet(root + "/net/http/example.com/")->status, 403);
    EXPECT_EQ(page.get(net + "/captcha")->status, 404);

    site.stop();
    siteThread.join();
}

TEST_F(UiServerTest, AnIsolatedFramesOwnDocumentIsAlwaysAPageWithItsBridge) {
    httplib::Server site;
    site.Get("/captcha.png", [](const httplib::Request&, httplib::Response& res) { res.set_content("PNGBYTES", "image/png"); });
    site.Get("/answer", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"Body":true,"Message":"<b>ok</b> & done"})", "text/plain; charset=utf-8");
    });
    site.Get("/here", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/answer"); });
    site.Get("/elsewhere",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("http://localhost:1/answer"); });
    // Pages past the bound of what the server holds: one that says its length, one that never ends.
    site.Get("/long", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string((8 << 20) + 1, 'x'), "text/html");
    });
    site.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(1 << 20, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    int port = site.bind_to_any_port("127.0.0.1");
    std::thread siteThread = os::startListening(site);

    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto wv = addWebView();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    wv->loadRequest({origin + "/captcha.png"});
    auto tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    const std::string src = (*findNode((*tree)["root"], wv->viewId()))["src"].str();
    const std::string root = src.substr(0, src.find("/net/"));
    ASSERT_EQ(root.rfind("/sandbox/", 0), 0u) << src;
    struct Case {
        const char* name;
        std::string path;
        std::string dest;      // Sec-Fetch-Dest
        std::string type;      // the answer's content type
        std::string contains;  // in the body
    };
    const std::vector<Case> cases = {
        {.name = "a picture as the frame's document",
         .path = "/captcha.png",
         .dest = "iframe",
         .type = "text/html",
         .contains = "<img src=\"" + root + "/net/http/127.0.0.1:" + std::to_string(port) + "/captcha.png\""},
        {.name = "the same picture for its img element",
         .path = "/captcha.png",
         .dest = "image",
         .type = "image/png",
         .contains = "PNGBYTES"},
        {.name = "plain text as the frame's document",
         .path = "/answer",
         .dest = "iframe",
         .type = "text/html",
         .contains = "<pre style=\"margin:0;white-space:pre-wrap;word-wrap:break-word\">"
                     "{&quot;Body&quot;:true,&quot;Message&quot;:&quot;&lt;b&gt;ok&lt;/b&gt; &amp; done&quot;}</pre>"},
        {.name = "a redirect on the same site",
         .path = "/here",
         .dest = "iframe",
         .type = "text/html",
         .contains = "&lt;b&gt;ok"},
        {.name = "a redirect to another site",
         .path = "/elsewhere",
         .dest = "iframe",
         .type = "text/html",
         .contains = "content=\"redirected to another site\""},
        {.name = "a page longer than the bound",
         .path = "/long",
         .dest = "iframe",
         .type = "text/html",
         .contains = "网页太大，超过 8 MB"},
        {.name = "a page that never ends",
         .path = "/endless",
         .dest = "iframe",
         .type = "text/html",
         .contains = "content=\"the reply is longer than 8388608 bytes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The endless page is read up to its bound first.
        auto r = contentGet(root + "/net/http/127.0.0.1:" + std::to_string(port) + c.path, {{"Sec-Fetch-Dest", c.dest}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Content-Type").rfind(c.type, 0), 0u) << r->get_header_value("Content-Type");
        EXPECT_NE(r->body.find(c.contains), std::string::npos) << r->body;
        // Every page of the frame carries its bridge.
        EXPECT_EQ(r->body.find("<script>") != std::string::npos, c.type == "text/html") << r->body;
    }
    site.stop();
    siteThread.join();
}

// A site that trickles (a byte every half second) never falls silent: only a time for the whole
// fetch ends it, a page's and a picture's alike, and with it the content origin's thread it held.
TEST_F(UiServerTest, ASiteFetchEndsByItsTimeHoweverItTrickles) {
    constexpr double kFetchSeconds = 2;
    restart([&](web::UiServerOptions& opt) { opt.siteFetchTimeout = kFetchSeconds; });
    TricklingSite site;
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto wv = addWebView();
    wv->loadRequest({site.origin() + "/news.html"}, ui::WebPageForm::NoScript);
    auto tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    const std::string src = (*findNode((*tree)["root"], wv->viewId()))["src"].str();
    const std::string root = src.substr(0, src.find("/net/"));
    struct Case {
        const char* name;
        std::string path;
        std::string dest;  // Sec-Fetch-Dest
    };
    const std::vector<Case> cases = {
        {.name = "the page", .path = src, .dest = "iframe"},
        {.name = "a picture of it", .path = root + site.net() + "/pic.png", .dest = "image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto asked = std::chrono::steady_clock::now();
        auto r = contentGet(c.path, {{"Sec-Fetch-Dest", c.dest}});
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 502);
        EXPECT_NE(r->body.find("content=\"no whole reply within"), std::string::npos) << r->body;
        EXPECT_GE(took, kFetchSeconds * 0.9);
        EXPECT_LT(took, kFetchSeconds + 8) << "held past its time";
    }
}

TEST_F(UiServerTest, AWebViewOutOfTheWindowKeepsItsPageInThePage) {
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto wv = addWebView();
    wv->loadHTMLString("<p>kept</p>", bundleUrl());
    ASSERT_TRUE(page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); }));

    // Covered by another screen, the view leaves the window; the page keeps its iframe aside
    // and still answers for it.
    wv->removeFromSuperview();
    auto tree = page.next("tree", [&](const os::Value& t) { return !findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    ASSERT_EQ((*tree)["kept"].size(), 1u);
    EXPECT_EQ(static_cast<std::uint64_t>((*tree)["kept"].at(0)["id"].intValue()), wv->viewId());
    page.onEval = [](const os::Value&) { return std::optional<std::string>("still here"); };
    EXPECT_EQ(wv->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "still here");

    vc->view()->addSubview(wv);
    tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    EXPECT_EQ((*tree)["kept"].size(), 0u);

    // A web view the page never drew is not kept: it runs as headless.
    auto other = std::make_shared<ui::WebView>(ui::Rect{0, 0, 100, 100});
    other->setDelegate(webLog);
    other->loadHTMLString("<p>never shown</p>", bundleUrl());
    os::RunLoop::main().post([] {});
    os::RunLoop::main().runUntil([&] { return webLog->finished == 1; }, 10);
    EXPECT_EQ(webLog->finished, 1);
    EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("1"), "");
}

// A screen with a web view leaves by its back button, tapped in the page: the page keeps the web
// view's frame out of sight while the screen slides away, and once the screen is let go at the
// transition's end (nothing in the window changes then) a tree takes the frame out of the page.
TEST_F(UiServerTest, AWebViewWhoseScreenLeftLeavesThePage) {
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    env.show(nav);
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    std::weak_ptr<ui::ViewController> left;
    std::uint64_t id = 0;
    os::RunLoop::main().post([&] {
        auto news = std::make_shared<ui::ViewController>();
        auto wv = news->view()->add<ui::WebView>(news->view()->bounds());
        wv->loadHTMLString("<p>news</p>", bundleUrl());
        id = wv->viewId();
        left = news;
        nav->pushViewController(news, true);
    });
    ASSERT_TRUE(page.next("tree", [&](const os::Value& t) { return id && findNode(t["root"], id); }));
    // The manual clock fires a timer outside a loop turn: this is the turn it ends in.
    const auto endTransition = [] {
        t::wait(ui::ViewController::kTransitionDuration);
        os::RunLoop::main().post([] {});
    };
    endTransition();

    auto back = t::findByIdentifier("backButton");
    ASSERT_TRUE(back);
    const ui::Point at = *t::centreOf(*back);
    ASSERT_TRUE(page.input({os::Value::object({{"type", "tap"}, {"x", at.x}, {"y", at.y}})}));
    ASSERT_TRUE(page.next("tree", [&](const os::Value& t) {
        return !findNode(t["root"], id) && t["kept"].size() == 1 && static_cast<std::uint64_t>(t["kept"].at(0)["id"].intValue()) == id;
    })) << "kept while its screen slides away";
    endTransition();
    ASSERT_TRUE(left.expired());
    EXPECT_TRUE(page.next("tree", [](const os::Value& t) { return t["kept"].size() == 0; }, 5))
        << "the frame of a web view that went stays in the page";
}

TEST_F(UiServerTest, ScreensThatComeAndGoAnimatedAreNamedInTheTree) {
    struct Screen : ui::ViewController {
        int appeared = 0;
        void viewDidAppear(bool) override { ++appeared; }
    };
    auto first = std::make_shared<Screen>();
    auto nav = std::make_shared<ui::NavigationController>(first);
    env.show(nav);
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto id = [](const ui::ViewController::Ptr& vc) { return static_cast<std::int64_t>(vc->view()->viewId()); };
    // The transitions named by the tree that follows a step.
    std::optional<os::Value> tree;
    auto transitionsAfter = [&](const std::function<void()>& step) {
        os::RunLoop::main().post(step);
        tree = page.next("tree");
        std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> out;
        if (tree)
            for (auto& t : (*tree)["transitions"].items()) {
                out.emplace_back(t["style"].str(), t["from"].intValue(), t["to"].intValue());
                // One animation each, of the app's length, from where the app's clock has it.
                EXPECT_EQ(t["duration"].doubleValue(), ui::ViewController::kTransitionDuration);
                EXPECT_EQ(t["curve"].str(), "easeInOut");
                EXPECT_GE(t["elapsed"].doubleValue(), 0);
                EXPECT_LT(t["elapsed"].doubleValue(), ui::ViewController::kTransitionDuration);
            }
        return out;
    };
    using Named = std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>;

    auto second = std::make_shared<Screen>();
    EXPECT_EQ(transitionsAfter([&] { nav->pushViewController(second, true); }), (Named{{"push", id(first), id(second)}}));
    // The screens' calls keep their time: did-appear after the transition, on the app's clock.
    EXPECT_EQ(second->appeared, 0);
    t::wait(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(second->appeared, 1);
    // Its bar names its back button, which the page draws with the phone's pointed edge.
    ASSERT_TRUE(tree);
    auto back = t::findByIdentifier("backButton");
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<std::uint64_t>((*findNode((*tree)["root"], nav->navigationBar().viewId()))["backButton"].intValue()),
              back->viewId());
    EXPECT_EQ(transitionsAfter([&] { nav->popViewControllerAnimated(true); }), (Named{{"pop", id(second), id(first)}}));
    t::wait(ui::ViewController::kTransitionDuration);
    auto modal = std::make_shared<Screen>();
    EXPECT_EQ(transitionsAfter([&] { first->presentViewController(modal, true); }), (Named{{"present", id(nav), id(modal)}}));
    t::wait(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(transitionsAfter([&] { modal->dismissViewControllerAnimated(true); }), (Named{{"dismiss", id(modal), id(nav)}}));
    t::wait(ui::ViewController::kTransitionDuration);
    // Without animation the page only swaps them.
    auto third = std::make_shared<Screen>();
    EXPECT_EQ(transitionsAfter([&] { nav->pushViewController(third, false); }), Named{});
}

TEST_F(UiServerTest, SoundsAreServedByNumberOnlyWhileAPageIsThere) {
    std::string cookie = "qbank_token_" + std::to_string(server->port()) + "=" + server->token();
    httplib::Client c("127.0.0.1", server->port());
    auto get = [&](const std::string& path, httplib::Headers headers = {}) {
        headers.emplace("Cookie", cookie);
        return c.Get(path.c_str(), headers);
    };
    std::string wave = "RIFF" + std::string(4, '\0') + "WAVEfmt " + std::string(200, 'x');

    // Headless: a player plays for nobody and nothing is kept.
    auto alone = os::AudioPlayer::withData(wave);
    alone->play();
    EXPECT_EQ(get("/audio/" + std::to_string(alone->id()))->status, 404);

    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto player = os::AudioPlayer::withData(wave);
    player->play();
    auto played = page.next("audio");
    ASSERT_TRUE(played);
    EXPECT_EQ((*played)["op"].str(), "play");
    EXPECT_EQ(static_cast<std::uint64_t>((*played)["id"].intValue()), player->id());
    EXPECT_FALSE(played->contains("src")) << "the page makes the address from the number";

    std::string path = "/audio/" + std::to_string(player->id());
    auto r = get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, wave);
    EXPECT_EQ(r->get_header_value("Content-Type"), "audio/wav");
    auto part = get(path, {{"Range", "bytes=0-3"}});
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "RIFF");
    EXPECT_EQ(c.Get(path.c_str())->status, 403) << "the token";
    // A page of another origin holding the cookie (another local server's, a sandboxed frame's)
    // neither plays nor reads the sound.
    EXPECT_EQ(get(path, {{"Origin", "http://127.0.0.1:1"}, {"Sec-Fetch-Site", "same-site"}})->status, 403);
    EXPECT_EQ(get(path, {{"Origin", "null"}, {"Sec-Fetch-Site", "cross-site"}})->status, 403);
    EXPECT_EQ(get(path, {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Dest", "audio"}})->status, 403);
    EXPECT_EQ(get(path, {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "audio"}})->status, 200);
    for (const std::string& other :
         std::vector<std::string>{"/audio/", "/audio/999999", path + "x", "/audio/-1", "/audio/0x1",
                                  "/audio/..%2fbundle%2fInfo.plist", "/audio/" + std::string(40, '9')})
        EXPECT_NE(get(other)->status, 200) << other;

    player->stop();
    auto stopped = page.next("audio");
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)["op"].str(), "stop");

    // Only the last few sounds stay.
    std::vector<std::shared_ptr<os::AudioPlayer>> more;
    for (size_t i = 0; i < web::PageAudio::kKept; ++i) {
        more.push_back(os::AudioPlayer::withData(wave));
        more.back()->play();
    }
    EXPECT_EQ(get(path)->status, 404);
    EXPECT_EQ(get("/audio/" + std::to_string(more.back()->id()))->status, 200);

    server->stop();
    EXPECT_FALSE(os::AudioPlayer::output()) << "the output goes with the server";
}
