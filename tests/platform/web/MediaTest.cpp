// Videos in the page: files of the bundle and the home answer Range (a video seeks) without being
// read whole, the page's policy lets media of other servers play, and a movie view's address and
// the browser's failure to play it travel between the app and the page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "platform/os/Bundle.h"
#include "platform/os/FileRanges.h"
#include "platform/os/Paths.h"
#include "platform/ui/MoviePlayerViewController.h"
#include "platform/ui/Testing.h"
#include "tests/platform/web/PageClient.h"

namespace t = ui::testing;
using namespace webtest;

namespace {

// Makes n bytes whose pattern does not repeat every 256 bytes, because i / 251 shifts it, so a
// body taken from a wrong offset fails to match. For i = 251: 251 × 7 + 1 = 1758, and 1758 & 0xFF
// = 222.
std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

}  // namespace

// resolveRange takes the two numbers of one range, with -1 for an absent side, and writes the
// inclusive byte span it settles on.
TEST(FileRanges, ResolvesWhatOneRangeHeaderAsksOfAFile) {
    struct Case {
        const char* name;
        long long first, last;
        std::uint64_t size;
        os::RangeAnswer answer;
        std::uint64_t from = 0, to = 0;
    };
    // A missing first with last = 5 asks for the final five bytes, so of 100 bytes it gets 95 to
    // 99. Ends past the file are clipped. A start at or past the end, a backwards range, a
    // zero-byte suffix and any range of an empty file cannot be met.
    const Case cases[] = {
        {.name = "no range", .first = -1, .last = -1, .size = 100, .answer = os::RangeAnswer::Whole},
        {.name = "a middle part", .first = 10, .last = 19, .size = 100, .answer = os::RangeAnswer::Part, .from = 10, .to = 19},
        {.name = "from a byte on", .first = 90, .last = -1, .size = 100, .answer = os::RangeAnswer::Part, .from = 90, .to = 99},
        {.name = "the last bytes", .first = -1, .last = 5, .size = 100, .answer = os::RangeAnswer::Part, .from = 95, .to = 99},
        {.name = "more last bytes than the file",
         .first = -1,
         .last = 500,
         .size = 100,
         .answer = os::RangeAnswer::Part,
         .from = 0,
         .to = 99},
        {.name = "an end past the file",
         .first = 50,
         .last = 99999999,
         .size = 100,
         .answer = os::RangeAnswer::Part,
         .from = 50,
         .to = 99},
        {.name = "a start at the end", .first = 100, .last = -1, .size = 100, .answer = os::RangeAnswer::Unsatisfiable},
        {.name = "backwards", .first = 20, .last = 10, .size = 100, .answer = os::RangeAnswer::Unsatisfiable},
        {.name = "no last bytes", .first = -1, .last = 0, .size = 100, .answer = os::RangeAnswer::Unsatisfiable},
        {.name = "an empty file", .first = 0, .last = -1, .size = 0, .answer = os::RangeAnswer::Unsatisfiable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::ByteSpan span;
        EXPECT_EQ(os::resolveRange(c.first, c.last, c.size, span), c.answer);
        // Only a partial answer fills the span, so the other answers leave it unchecked.
        if (c.answer != os::RangeAnswer::Part) continue;
        EXPECT_EQ(span.first, c.from);
        EXPECT_EQ(span.last, c.to);
    }
}

TEST_F(UiServerTest, FilesOfTheHomeAndBundleAnswerRangesStreamed) {
    // n is 307217 bytes, so the tail case starts at n − 65536 = 241681, and every expected offset
    // is derived from n.
    const std::string content = bytes(300 * 1024 + 17);
    std::filesystem::create_directories(os::Paths::home() / "Documents");
    std::ofstream(os::Paths::home() / "Documents" / "clip.mp4", std::ios::binary) << content;
    const size_t n = content.size();
    const std::string total = "/" + std::to_string(n);

    PageClient page(server->port(), server->token());
    httplib::Client c("127.0.0.1", server->port());
    // Each request carries the page's cookie and says it comes from the same origin; the Range
    // header is left out when a case has none.
    auto get = [&](const std::string& path, const std::string& range) {
        httplib::Headers h{{"Cookie", page.cookie()}, {"Sec-Fetch-Site", "same-origin"}};
        if (!range.empty()) h.emplace("Range", range);
        return c.Get(path.c_str(), h);
    };
    struct Case {
        const char* name;
        std::string range;
        int status;
        std::string contentRange;
        size_t from = 0, length = 0;
    };
    const Case cases[] = {
        {.name = "whole", .range = "", .status = 200, .contentRange = "", .from = 0, .length = n},
        {.name = "the start",
         .range = "bytes=0-1023",
         .status = 206,
         .contentRange = "bytes 0-1023" + total,
         .from = 0,
         .length = 1024},
        {.name = "the end",
         .range = "bytes=" + std::to_string(n - 65536) + "-",
         .status = 206,
         .contentRange = "bytes " + std::to_string(n - 65536) + "-" + std::to_string(n - 1) + total,
         .from = n - 65536,
         .length = 65536},
        {.name = "the last bytes",
         .range = "bytes=-100",
         .status = 206,
         .contentRange = "bytes " + std::to_string(n - 100) + "-" + std::to_string(n - 1) + total,
         .from = n - 100,
         .length = 100},
        {.name = "an end past the file",
         .range = "bytes=70000-99999999",
         .status = 206,
         .contentRange = "bytes 70000-" + std::to_string(n - 1) + total,
         .from = 70000,
         .length = n - 70000},
        {.name = "past the end",
         .range = "bytes=" + std::to_string(n) + "-",
         .status = 416,
         .contentRange = "bytes */" + std::to_string(n)},
        // The library refuses a range it cannot parse before the server sees it.
        {.name = "backwards", .range = "bytes=500-100", .status = 416, .contentRange = ""},
        {.name = "several ranges", .range = "bytes=0-9,20-29", .status = 200, .contentRange = "", .from = 0, .length = n},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        auto r = get("/home/Documents/clip.mp4", cs.range);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, cs.status);
        EXPECT_EQ(r->get_header_value("Content-Range"), cs.contentRange);
        // A 416 carries no file body to compare.
        if (cs.status == 416) continue;
        EXPECT_EQ(r->get_header_value("Content-Type"), "video/mp4");
        EXPECT_EQ(r->get_header_value("Accept-Ranges"), "bytes");
        // EXPECT_TRUE on == keeps a failing comparison from printing 300 KB of bytes; only the
        // size is printed.
        EXPECT_TRUE(r->body == content.substr(cs.from, cs.length)) << r->body.size();
    }
    // A page of another origin (or a sandboxed frame) gets no part of it, a range or not.
    for (const char* site : {"cross-site", "same-site"}) {
        auto r = c.Get("/home/Documents/clip.mp4",
                       {{"Cookie", page.cookie()}, {"Sec-Fetch-Site", site}, {"Range", "bytes=0-99"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << site;
        EXPECT_EQ(r->body.find(content.substr(0, 50)), std::string::npos);
    }
    // Nothing outside the folders, nothing missing; pages are still whole.
    EXPECT_EQ(get("/home/Documents/none.mp4", "bytes=0-1")->status, 404);
    // An encoded path that climbs out of the home folder is answered with 403, not resolved.
    EXPECT_EQ(get("/home/..%2f..%2fetc%2fpasswd", "bytes=0-1")->status, 403);
    // Files of the bundle honour Range as well: bytes=0-9 gives ten bytes.
    auto info = get("/bundle/Info.plist", "bytes=0-9");
    EXPECT_EQ(info->status, 206);
    EXPECT_EQ(info->body.size(), 10u);
}

TEST_F(UiServerTest, ThePagePolicyLetsVideosOfOtherServersPlay) {
    httplib::Client c("127.0.0.1", server->port());
    // The cookie named after the port carries the server's token, so that the root page is served
    // with its headers.
    auto r = c.Get("/", {{"Cookie", "qbank_token_" + std::to_string(server->port()) + "=" + server->token()}});
    ASSERT_TRUE(r);
    const std::string policy = r->get_header_value("Content-Security-Policy");
    // Media may come from the page's own origin or from any http or https server, while everything
    // else falls back to self.
    EXPECT_NE(policy.find("media-src 'self' http: https:"), std::string::npos) << policy;
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
}

TEST_F(UiServerTest, AMovieViewPlaysItsAddressInThePageWhichReportsWhatItCannotPlay) {
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    // The file URL points into the bundle and holds an encoded space, which must come through
    // unchanged in the page's path.
    auto player = std::make_shared<ui::MoviePlayerViewController>("file://" + os::Bundle::resourcePath().string() +
                                                                  "/clip%20one.mp4");
    vc->presentViewController(player, false);
    t::settle();
    auto& movie = player->moviePlayer();
    const long long id = static_cast<long long>(movie.viewId());
    auto nodeOf = [&](const os::Value& tree) { return findNode(tree["root"], movie.viewId()); };
    // Waits for a tree in which this movie view asks to play; earlier trees may not show it yet.
    auto tree = page.next("tree", [&](const os::Value& t) {
        auto* n = nodeOf(t);
        return n && (*n)["play"].intValue() == 1;
    });
    ASSERT_TRUE(tree);
    const os::Value& node = *nodeOf(*tree);
    EXPECT_EQ(node["kind"].str(), "MovieView");
    EXPECT_EQ(node["src"].str(), "/bundle/clip%20one.mp4");  // the page server's path, not the file's
    // The page gets only src; no url field carries the file address.
    EXPECT_TRUE(node["url"].isNone());
    EXPECT_TRUE(node["playing"].boolValue());

    // A report about an address no longer played is old; the current one's shows the message.
    ASSERT_TRUE(page.input({os::Value::object(
        {{"type", "media"}, {"view", id}, {"event", "error"}, {"src", "/bundle/old.mp4"}, {"error", "4"}})}));
    t::pump();  // the server posted the event before it answered
    EXPECT_TRUE(player->messageLabel().isHidden());
    ASSERT_TRUE(page.input({os::Value::object(
        {{"type", "media"}, {"view", id}, {"event", "error"}, {"src", "/bundle/clip%20one.mp4"}, {"error", "4"}})}));
    // The report for the current address reaches the player through the main loop, so the loop
    // runs until the label shows, with a bound of 10.
    os::RunLoop::main().runUntil([&] { return !player->messageLabel().isHidden(); }, 10);
    EXPECT_FALSE(player->messageLabel().isHidden());
    EXPECT_EQ(player->messageLabel().text(), "无法播放该视频");
    EXPECT_TRUE(movie.hasFailed());

    // An http address plays from its own server; other schemes and files elsewhere have no address.
    struct Case {
        std::string url, src;
    };
    // (Each case changes the page's address, so that a tree is sent.)
    for (const Case& c :
         {Case{"file:///etc/passwd", ""}, Case{"http://127.0.0.1:9/v/a.mp4?x=1", "http://127.0.0.1:9/v/a.mp4?x=1"},
          Case{"ftp://example.org/a.mp4", ""}}) {
        SCOPED_TRACE(c.url);
        // Each case changes the address, so a fresh tree is sent. Only the http address gets an
        // src, and no case may be marked failed.
        movie.setContentURL(c.url);
        auto next = page.next("tree", [&](const os::Value& t) {
            auto* n = nodeOf(t);
            return n && (*n)["src"].str() == c.src && !(*n)["failed"].boolValue();
        });
        EXPECT_TRUE(next);
    }
}

TEST(MoviePlayer, DoneClosesItAndAnAddressItCannotOpenShowsTheMessage) {
    struct Case {
        const char* url;
        bool fails;
    };
    // Schemes are matched regardless of case, as HTTPS plays; rtsp, a script address and an empty
    // one fail once the player starts.
    for (const Case& c : {Case{"http://127.0.0.1:9/a.mp4", false}, Case{"HTTPS://example.org/a.mp4", false},
                          Case{"rtsp://example.org/a", true}, Case{"javascript:alert(1)", true}, Case{"", true}}) {
        SCOPED_TRACE(c.url);
        t::Environment env;
        auto root = std::make_shared<ui::ViewController>();
        env.show(root);
        auto player = std::make_shared<ui::MoviePlayerViewController>(c.url);
        root->presentViewController(player, true);
        t::settle();
        // playRequests counts start attempts, and it is one once the player has been presented and
        // the screen has settled.
        EXPECT_EQ(player->moviePlayer().playRequests(), 1);  // it starts once it has appeared
        t::pump();
        // Failure is recorded by work that pump runs, so it is checked only after that.
        EXPECT_EQ(player->moviePlayer().hasFailed(), c.fails);
        EXPECT_EQ(!player->messageLabel().isHidden(), c.fails);
        ASSERT_TRUE(t::findByText("完成"));
        t::tap(*t::findByText("完成"));
        t::settle();
        // Tapping 完成 dismisses the player and stops playback.
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(player->moviePlayer().isPlaying());
    }
}
