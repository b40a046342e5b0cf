// A photo chosen in the page reaching an open picker over real HTTP: what the route takes, what
// it refuses (other origins, other tabs, no picker, too long, no length, header bombs), and what
// the picker does with a good and a bad file.
#include "platform/os/Dispatch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/platform/web/PageClient.h"

using namespace webtest;

namespace {

// Fills 64×48 pixels at four bytes each (12288 bytes, every byte 180) and encodes them as PNG or
// as JPEG at quality 0.8, so the good cases carry a small, well-formed file of either kind.
os::Data picture(bool png) {
    std::vector<std::uint8_t> rgba(64 * 48 * 4, 180);
    auto img = ui::Image::fromPixels(64, 48, std::move(rgba));
    return png ? *img->pngData() : *img->jpegData(0.8);
}

// Copies the bytes one for one into a string, zero bytes included, because httplib's Post takes
// the body as a string.
std::string text(const os::Data& d) { return std::string(d.begin(), d.end()); }

// Each test starts with an editing-enabled picker already presented on the fixture's view
// controller, so the page's tree holds its chooser button before any post is made.
class PickTest : public UiServerTest {
protected:
    std::shared_ptr<ui::ImagePickerController> picker;

    void SetUp() override {
        UiServerTest::SetUp();
        picker = std::make_shared<ui::ImagePickerController>();
        // With editing on, a readable file is expected to leave the picker editing, which is what
        // the Editing outcome checks through isEditing.
        picker->setAllowsEditing(true);
        vc->presentViewController(picker, false);
        // Lets the presentation finish before the page asks for its first tree.
        t::settle();
    }
    void TearDown() override {
        // Clears the alerts recorded as shown before the base fixture tears down.
        ui::AlertView::forgetAllShown();
        UiServerTest::TearDown();
    }
    // The view id that the /pick/<id> route must name.
    std::uint64_t chooser() const { return picker->chooserButton()->viewId(); }
    std::string own() const { return "127.0.0.1:" + std::to_string(server->port()); }
    // The cookie name carries the port and its value is the server's token; without it the route
    // answers 403, as the "no token" case shows.
    std::string cookie() const { return "qbank_token_" + std::to_string(server->port()) + "=" + server->token(); }
    // The picker's checks end and the main thread shows what they found (the server queued the
    // checks, or posted the refusal, before it answered the post).
    static void settlePick() {
        // Order matters: background checks end first, then the main loop runs what they posted,
        // then the UI settles so an alert is on screen before it is checked.
        os::dispatch::waitForGlobalIdle();
        t::pump();
        t::settle();
    }
};

}  // namespace

TEST_F(PickTest, AnOpenPickerTakesAFileOnlyFromThePageItself) {
    PageClient page(server->port(), server->token(), "the-pick-tab");
    // Waits for a tree that actually contains the chooser, since the presented picker may reach
    // the page only in a later tree.
    auto tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], chooser()) != nullptr; });
    ASSERT_TRUE(tree);
    // The page draws a file chooser over the button, for JPEG and PNG.
    const os::Value& button = *findNode((*tree)["root"], chooser());
    EXPECT_EQ(button["kind"].str(), "ImagePickerButton");
    EXPECT_EQ(button["accept"].str(), "image/jpeg,image/png");

    // The default path names the chooser and the tab the PageClient opened as; a post naming any
    // other tab, or none, is refused with 409.
    const std::string path = "/pick/" + std::to_string(chooser()) + "?tab=the-pick-tab";
    enum class Outcome { Editing, Unreadable, Nothing };
    struct Case {
        const char* name;
        os::Data body;
        std::string path = "";       // the chooser's own when empty
        std::string cookie = "own";  // "own" or "none"
        std::string origin = "";     // the page's own when empty; "-" for none
        std::string site = "same-origin";
        int status;
        Outcome outcome = Outcome::Nothing;
    };
    // Every post goes out as image/jpeg, so the PNG case passing shows the picker judges a file by
    // its bytes, not by the header. The GIF and the empty body are still accepted by the route
    // (204) and only then reported by the picker. The last id exceeds 2^64−1 (about 1.8e19), so it
    // cannot name any view and gets 404 rather than 409.
    const std::vector<Case> cases = {
        {.name = "a JPEG", .body = picture(false), .status = 204, .outcome = Outcome::Editing},
        {.name = "a PNG", .body = picture(true), .status = 204, .outcome = Outcome::Editing},
        {.name = "a GIF",
         .body = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
         .status = 204,
         .outcome = Outcome::Unreadable},
        {.name = "an empty file", .body = {}, .status = 204, .outcome = Outcome::Unreadable},
        {.name = "no token", .body = picture(false), .cookie = "none", .status = 403},
        {.name = "another local server's page",
         .body = picture(false),
         .origin = "http://127.0.0.1:1",
         .site = "same-site",
         .status = 403},
        {.name = "a sandboxed frame", .body = picture(false), .origin = "null", .site = "cross-site", .status = 403},
        {.name = "no origin", .body = picture(false), .origin = "-", .status = 403},
        {.name = "a tab taken over",
         .body = picture(false),
         .path = "/pick/" + std::to_string(chooser()) + "?tab=an-older-tab",
         .status = 409},
        {.name = "no tab", .body = picture(false), .path = "/pick/" + std::to_string(chooser()), .status = 409},
        {.name = "a view that is no picker",
         .body = picture(false),
         .path = "/pick/" + std::to_string(vc->view()->viewId()) + "?tab=the-pick-tab",
         .status = 409},
        {.name = "a view id past any number",
         .body = picture(false),
         .path = "/pick/99999999999999999999999?tab=the-pick-tab",
         .status = 404},
    };
    // Each case uses a fresh client, so nothing from one case's connection carries over to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (c.cookie == "own") headers.emplace("Cookie", cookie());
        // "-" leaves Origin out entirely; empty means the server's own origin.
        if (c.origin != "-") headers.emplace("Origin", c.origin.empty() ? "http://" + own() : c.origin);
        headers.emplace("Sec-Fetch-Site", c.site);
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post((c.path.empty() ? path : c.path).c_str(), headers, text(c.body), "image/jpeg");
        // On a failed transport the message shows httplib's error instead of a bare false.
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status);
        settlePick();
        // Only a good picture leaves the picker editing; every refused request must leave it
        // untouched.
        EXPECT_EQ(picker->isEditing(), c.outcome == Outcome::Editing);
        EXPECT_EQ(t::visibleAlertMessage(), c.outcome == Outcome::Unreadable ? "无法读取该图片" : "");
        if (c.outcome == Outcome::Editing) {
            // While the picture is edited the picker takes no other file.
            auto again = client.Post(path.c_str(), headers, text(c.body), "image/jpeg");
            ASSERT_TRUE(again);
            EXPECT_EQ(again->status, 409);
            // Closes the editor so the next case starts with the picker waiting again.
            t::tap("取消");
            t::settle();
        }
        // Dismisses the alert so the next case's empty-alert check starts clean.
        if (c.outcome == Outcome::Unreadable) t::pressAlertButton("确定");
        // Whatever came, the picker is still there for the next file.
        EXPECT_TRUE(ui::ImagePickerController::isWaitingForFile(chooser()));
    }
}

// Raw requests let the test send lengths and headers that httplib would never produce.
TEST_F(PickTest, LengthsAndHeadersAreBoundedBeforeTheBodyIsRead) {
    PageClient page(server->port(), server->token(), "the-pick-tab");
    ASSERT_TRUE(page.next("tree"));
    // Connection: close makes the server end the connection after answering, which is what lets
    // readToEnd return.
    const std::string head = "POST /pick/" + std::to_string(chooser()) + "?tab=the-pick-tab HTTP/1.1\r\nHost: " + own() +
                             "\r\nCookie: " + cookie() + "\r\nOrigin: http://" + own() +
                             "\r\nSec-Fetch-Site: same-origin\r\nConnection: close\r\n";
    struct Case {
        const char* name;
        std::string request;
        std::string status;  // the status line's start; "" when the server may also just close
        bool unreadable = false;
    };
    // 10485761 is 10×1024×1024+1, one byte over the bound, with only three body bytes sent, so the
    // 413 must come from the header alone. "12abc" and a chunked body both lack a usable
    // Content-Length and get 411. The 100 KB header line (100<<10 = 102400 bytes) allows a plain
    // close, hence the empty status.
    const std::vector<Case> cases = {
        {.name = "longer than 10 MB",
         .request = head + "Content-Length: 10485761\r\n\r\nabc",
         .status = "HTTP/1.1 413",
         .unreadable = true},
        {.name = "no length", .request = head + "\r\n", .status = "HTTP/1.1 411"},
        {.name = "a length that is no number", .request = head + "Content-Length: 12abc\r\n\r\n", .status = "HTTP/1.1 411"},
        {.name = "chunked",
         .request = head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         .status = "HTTP/1.1 411"},
        {.name = "a 100 KB header",
         .request = head + "X-Bomb: " + std::string(100 << 10, 'a') + "\r\nContent-Length: 0\r\n\r\n",
         .status = ""},
        {.name = "thousands of headers",
         .request =
             [&] {
                 // 5000 small headers keep every single line short, so 431 comes from their
                 // number, not from their size.
                 std::string r = head;
                 for (int i = 0; i < 5000; ++i) r += "X-Bomb-" + std::to_string(i) + ": x\r\n";
                 return r + "Content-Length: 0\r\n\r\n";
             }(),
         .status = "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection each case, since each request asks the server to close.
        RawConnection conn(server->port());
        conn.send(c.request);
        auto [answer, closed] = conn.readToEnd();
        if (!c.status.empty()) {
            // rfind with position 0 only matches at the start, so the answer must begin with that
            // status line; the first 80 characters are printed on failure.
            EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 80);
        }
        // The connection must end in every case, the header bomb included.
        EXPECT_TRUE(closed);
        settlePick();
        EXPECT_EQ(t::visibleAlertMessage(), c.unreadable ? "无法读取该图片" : "");
        // Only the oversized file shows the picker's unreadable alert; it is dismissed so the next
        // case starts with none.
        if (c.unreadable) t::pressAlertButton("确定");
        EXPECT_FALSE(picker->isEditing());
    }
    // The server and the picker still serve the page.
    EXPECT_TRUE(ui::ImagePickerController::isWaitingForFile(chooser()));
    // After all the bad requests, an ordinary good post still gets 204 and puts the picker into
    // editing.
    httplib::Client client("127.0.0.1", server->port());
    auto r = client.Post(("/pick/" + std::to_string(chooser()) + "?tab=the-pick-tab").c_str(),
                         {{"Cookie", cookie()}, {"Origin", "http://" + own()}, {"Sec-Fetch-Site", "same-origin"}},
                         text(picture(false)), "image/jpeg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    settlePick();
    EXPECT_TRUE(picker->isEditing());
}
