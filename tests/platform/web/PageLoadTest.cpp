// What the browser waits for before it shows a screen: the page's own scripts and font, a
// question page's style, scripts and pictures, each asked for as early as the browser can, and
// answers that cost no compressing on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/Paths.h"
#include "platform/ui/FontTables.h"
#include "platform/ui/Label.h"
#include "platform/web/PagePolicy.h"
#include "platform/web/PagePreload.h"
#include "tests/platform/web/PageClient.h"

using namespace webtest;
namespace fs = std::filesystem;

namespace {

// The values of one attribute in the elements of a tag in an HTML text ("<script" "src").
std::vector<std::string> attributeValues(const std::string& html, const std::string& tag, const std::string& attribute,
                                         const std::string& having = "") {
    std::vector<std::string> out;
    for (size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) {
        const std::string element = html.substr(at, html.find('>', at) - at);
        if (element.find(having) == std::string::npos) continue;
        const size_t v = element.find(attribute + "=\"");
        if (v != std::string::npos)
            out.push_back(element.substr(v + attribute.size() + 2,
                                         element.find('"', v + attribute.size() + 2) - v - attribute.size() - 2));
    }
    return out;
}

// The modules a module's text imports before it runs (`import ... from "x"`, `import "x"`), not the
// ones it loads later (`import("x")`), as paths of the server (relative to the module's own).
std::vector<std::string> staticImports(const std::string& module, const std::string& js) {
    std::vector<std::string> out;
    auto resolve = [&](std::string rel) {
        std::string dir = module.substr(0, module.rfind('/'));
        while (rel.rfind("../", 0) == 0) rel.erase(0, 3), dir = dir.substr(0, dir.rfind('/'));
        if (rel.rfind("./", 0) == 0) rel.erase(0, 2);
        return rel.front() == '/' ? rel : dir + "/" + rel;
    };
    for (const std::string word : {"from", "import"}) {
        for (size_t at = js.find(word); at != std::string::npos; at = js.find(word, at + 1)) {
            size_t q = at + word.size();
            while (q < js.size() && (js[q] == ' ' || js[q] == '\n')) ++q;
            if (q >= js.size() || (js[q] != '"' && js[q] != '\'')) continue;
            out.push_back(resolve(js.substr(q + 1, js.find(js[q], q + 1) - q - 1)));
        }
    }
    return out;
}

}  // namespace

// Before it draws anything the page runs its scripts: all of them are named in the page itself, so
// the browser asks for them at once instead of one import after another.
TEST_F(UiServerTest, ThePageNamesItsScriptsUpFront) {
    // No event stream opens: the app writes no tree.
    httplib::Client c("127.0.0.1", server->port());
    const httplib::Headers asPage{{"Cookie", "qbank_token_" + std::to_string(server->port()) + "=" + server->token()},
                                  {"Sec-Fetch-Site", "same-origin"}};
    auto get = [&](const std::string& path) { return c.Get(path.c_str(), asPage); };
    auto html = get("/");
    ASSERT_EQ(html->status, 200);
    std::set<std::string> announced;
    for (auto& src : attributeValues(html->body, "<script", "src", "type=\"module\"")) announced.insert(src);
    for (auto& href : attributeValues(html->body, "<link", "href", "rel=\"modulepreload\"")) announced.insert(href);
    ASSERT_TRUE(announced.count("/app/main.js"));
    for (const auto& module : announced) {
        auto js = get(module);
        ASSERT_EQ(js->status, 200) << module;
        EXPECT_NE(js->get_header_value("Content-Type").find("javascript"), std::string::npos) << module;
        for (const auto& imported : staticImports(module, js->body))
            EXPECT_TRUE(announced.count(imported)) << module << " imports " << imported << ", which the page does not name";
    }
}

// The font every screen's text is drawn in: where the machine has that very face installed (the
// build's bundle holds copies of the installed files), the page takes it from there by the face's
// own name, and nothing preloads the file; a bundle whose font is another version has the page
// preload the served file and never take the installed one. Either way the page itself names
// the face, so that it starts it before the first tree (asking for the file where the browser
// does not find the installed face).
TEST_F(UiServerTest, TheTextFontIsTheMachinesWhereItIsTheSameFace) {
    const fs::path before = os::Bundle::resourcePath();
    const fs::path other = fs::temp_directory_path() / ("qbank-page-font-" + std::to_string(::getpid()));
    fs::remove_all(other);
    fs::create_directories(other / "fonts");
    fs::copy(before / "fonts", other / "fonts", fs::copy_options::recursive);
    const std::string cjk = *os::readWholeFile(other / "fonts" / "wqy-microhei.ttc");
    std::string changed = cjk;  // the face's advances table of another checksum: another version
    const auto face = ui::fontTables(cjk, 0);
    ASSERT_TRUE(face);
    for (size_t i = 0; i < face->tables.size(); ++i)
        if (face->tables[i].tag == "hmtx") changed[face->header + 12 + 16 * i + 4] ^= 1;
    ASSERT_TRUE(os::writeFileAtomically(other / "fonts" / "wqy-microhei.ttc", changed));

    auto label = std::make_shared<ui::Label>(ui::Rect{0, 100, 200, 30});
    label->setText("题目 title");
    vc->view()->addSubview(label);
    struct Case {
        const char* name;
        fs::path bundle;
        const char* local;  // the name the tree gives the page; nullptr: none
        bool preloaded;
    };
    const Case cases[] = {
        {"the installed face", before, "WenQuanYiMicroHei", false},
        {"another version in the bundle", other, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::Bundle::setResourcePath(c.bundle);
        label->setText(std::string("题目 ") + c.name);
        PageClient page(server->port(), server->token());
        auto html = page.get("/");
        ASSERT_EQ(html->status, 200);
        auto tree = page.next("tree");
        ASSERT_TRUE(tree);
        auto* node = findNode((*tree)["root"], label->viewId());
        ASSERT_TRUE(node);
        const os::Value& font = (*node)["font"];
        EXPECT_EQ(font["file"].str(), "wqy-microhei.ttc");
        EXPECT_EQ(font["local"].isString(), c.local != nullptr);
        if (c.local) {
            EXPECT_EQ(font["local"].str(), c.local);
        }

        const std::string named = std::string("<meta name=\"qbank-text-face\" data-file=\"wqy-microhei.ttc\"") +
                                  (c.local ? std::string(" data-local=\"") + c.local + "\"" : "") + ">";
        EXPECT_NE(html->body.find(named), std::string::npos) << html->body;
        const std::string link = html->get_header_value("Link");
        EXPECT_EQ(link, c.preloaded ? "</fonts/wqy-microhei.ttc>; rel=preload; as=font; crossorigin" : "") << link;
        // The served file stays the fallback: the face the app measured with.
        auto served = page.get("/fonts/wqy-microhei.ttc");
        ASSERT_EQ(served->status, 200);
        EXPECT_EQ(served->get_header_value("Content-Type"), "font/ttf");
        auto tables = ui::fontTables(served->body, 0);
        ASSERT_TRUE(tables);
        EXPECT_TRUE(tables->sameFaceAs(*ui::fontTables(c.bundle == before ? cjk : changed, 0)));
    }
    os::Bundle::setResourcePath(before);
    fs::remove_all(other);
}

// A question page: its policy stops the browser's look-ahead at the meta tag, so its answer names
// what it loads first, and only that: its own style and script (by the nonce) and the pictures its
// policy lists, files of this server's. Anything the bank's markup points at is left to the page.
TEST_F(UiServerTest, AQuestionPageNamesWhatItLoadsFirst) {
    PageClient page(server->port(), server->token());
    ASSERT_TRUE(page.next("tree"));
    auto wv = addWebView();
    web::PagePolicy policy("n0nce");
    const std::string pictures = "file://" + os::Paths::home().string() + "/Library/Caches/pictures/";
    policy.allowPicture(bundleUrl() + "right.png");
    policy.allowPicture(bundleUrl() + "fav.png");
    policy.allowPicture(pictures);
    const std::string html = "<html><head>" + policy.metaTag() +
                             "<link href=\"main.css\" rel=\"stylesheet\" nonce=\"n0nce\" />"
                             "<script src=\"jquery-3.6.1.min.js\" nonce=\"n0nce\"></script>"
                             "<script src=\"other.js\"></script></head><body>"
                             "<input type=\"image\" id=\"fav\" src=\"fav.png\">"
                             "<img src=\"right.png\"><img src='" +
                             pictures +
                             "q1.png'><img src=\"wrong.png\">"
                             "<img src=\"http://tracker.example/p.png\"></body></html>";
    wv->loadHTMLString(html, bundleUrl(), ui::WebPageForm::AppBuilt);
    auto tree = page.next("tree", [&](const os::Value& t) { return findNode(t["root"], wv->viewId()); });
    ASSERT_TRUE(tree);
    auto served = page.get((*findNode((*tree)["root"], wv->viewId()))["src"].str());
    ASSERT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Link"),
              "</bundle/main.css>; rel=preload; as=style, </bundle/jquery-3.6.1.min.js>; rel=preload; as=script, "
              "</bundle/fav.png>; rel=preload; as=image, </bundle/right.png>; rel=preload; as=image, "
              "</home/Library/Caches/pictures/q1.png>; rel=preload; as=image");

    // A page the app did not build (shown isolated or without script) names nothing.
    wv->loadHTMLString(html, bundleUrl(), ui::WebPageForm::NoScript);
    tree = page.next("tree", [&](const os::Value& t) {
        auto* n = findNode(t["root"], wv->viewId());
        return n && (*n)["form"].str() == "noscript";
    });
    ASSERT_TRUE(tree);
    served = page.get((*findNode((*tree)["root"], wv->viewId()))["src"].str());
    ASSERT_EQ(served->status, 200);
    EXPECT_FALSE(served->has_header("Link"));
}

// Bank text lies in the markup: whatever it says, a preload names only a file of this server's that
// the page's policy allows, and its address cannot leave its place in the header.
TEST(PagePreload, OnlyWhatThePolicyAllowsFromTheServersOwnFolders) {
    web::PagePolicy policy("n0nce");
    const std::string own = "http://127.0.0.1:4000";
    policy.allowPicture(own + "/bundle/right.png");
    policy.allowPicture(own + "/home/pictures/");
    policy.allowPicture(own + "/bundle/a,b.png");
    const std::string head = "<html><head>" + policy.metaTag() + "</head><body>";
    struct Case {
        const char* name;
        std::string body;
        std::string header;
    };
    const Case cases[] = {
        {.name = "a listed picture, relative",
         .body = "<img src=\"right.png\">",
         .header = "</bundle/right.png>; rel=preload; as=image"},
        {.name = "by the server's whole address, upper-case tag, unquoted",
         .body = "<IMG SRC=" + own + "/bundle/right.png>",
         .header = "</bundle/right.png>; rel=preload; as=image"},
        {.name = "below a listed folder",
         .body = "<img src='/home/pictures/x/q.png'>",
         .header = "</home/pictures/x/q.png>; rel=preload; as=image"},
        {.name = "a picture the policy does not list", .body = "<img src=\"wrong.png\">", .header = ""},
        {.name = "another host", .body = "<img src=\"http://evil.example/bundle/right.png\">", .header = ""},
        {.name = "another host, scheme-relative", .body = "<img src=\"//evil.example/bundle/right.png\">", .header = ""},
        {.name = "another port", .body = "<img src=\"http://127.0.0.1:4001/bundle/right.png\">", .header = ""},
        {.name = "a data address", .body = "<img src=\"data:image/png;base64,AAAA\">", .header = ""},
        {.name = "out of the folder", .body = "<img src=\"/home/pictures/../../bundle/right.png\">", .header = ""},
        {.name = "out of the folder, encoded", .body = "<img src=\"/home/pictures/%2e%2e/secret.png\">", .header = ""},
        {.name = "a query", .body = "<img src=\"/home/pictures/q.png?x\">", .header = ""},
        {.name = "a character reference", .body = "<img src=\"/home/pictures/q&#46;png\">", .header = ""},
        {.name = "a script without the nonce", .body = "<script src=\"/bundle/x.js\"></script>", .header = ""},
        {.name = "a script with another nonce", .body = "<script src=\"/bundle/x.js\" nonce=\"n0nc\"></script>", .header = ""},
        {.name = "a style sheet with the nonce",
         .body = "<link rel=\"Stylesheet\" nonce=\"n0nce\" href=\"/bundle/s.css\">",
         .header = "</bundle/s.css>; rel=preload; as=style"},
        {.name = "an alternate style sheet",
         .body = "<link rel=\"alternate stylesheet\" nonce=\"n0nce\" href=\"/bundle/s.css\">",
         .header = ""},
        {.name = "a style sheet from the web",
         .body = "<link rel=\"stylesheet\" nonce=\"n0nce\" href=\"/net/http/h/s.css\">",
         .header = ""},
        {.name = "a name that would end the address",
         .body = "<img src=\"a,b.png\">",
         .header = "</bundle/a%2Cb.png>; rel=preload; as=image"},
        {.name = "a name that would end the header",
         .body = "<img src=\"/home/pictures/a>b;c\r\nX: y.png\">",
         .header = "</home/pictures/a%3Eb%3Bc%0D%0AX:%20y.png>; rel=preload; as=image"},
        {.name = "named twice",
         .body = "<img src=\"right.png\"><input type=image src=\"/bundle/right.png\">",
         .header = "</bundle/right.png>; rel=preload; as=image"},
        {.name = "a text input", .body = "<input type=\"text\" src=\"right.png\">", .header = ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(web::preloadHeader(head + k.body, own, "/bundle/"), k.header);
    }
    // Without a policy, nothing (the page is not one the app built).
    EXPECT_EQ(web::preloadHeader("<html><head></head><body><img src=\"right.png\">", own, "/bundle/"), "");
    // A page of a thousand pictures names the first few.
    std::string many = head;
    for (int i = 0; i < 1000; ++i) many += "<img src=\"/home/pictures/" + std::to_string(i) + ".png\">";
    const std::string header = web::preloadHeader(many, own, "/bundle/");
    EXPECT_EQ(header.rfind("</home/pictures/0.png>", 0), 0u);
    EXPECT_LT(header.size(), 2000u);
}

// On loopback compressing an answer costs far more than sending its bytes: nothing is compressed,
// whatever the browser accepts.
TEST_F(UiServerTest, AnswersGoOutUncompressed) {
    PageClient page(server->port(), server->token());
    httplib::Client c("127.0.0.1", server->port());
    auto headers = page.headers();
    headers.emplace("Accept-Encoding", "gzip, deflate, br");
    for (const char* path : {"/", "/app/main.js", "/app/device.css", "/bundle/jquery-3.6.1.min.js", "/bundle/main.css"}) {
        auto r = c.Get(path, headers);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_FALSE(r->has_header("Content-Encoding")) << path << ": " << r->get_header_value("Content-Encoding");
        EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size())) << path;
    }
}
