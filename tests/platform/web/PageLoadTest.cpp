// What the browser waits for before it shows a screen: the page's own scripts and font, a
// question page's style, scripts and pictures, each asked for as early as the browser can, and
// answers that cost no compressing on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

#include "tests/platform/web/PageClient.h"

using namespace webtest;

namespace {

// The values of one attribute in the elements of a tag in an HTML text ("<script" "src").
std::vector<std::string> attributeValues(const std::string& html, const std::string& tag, const std::string& attribute,
                                         const std::string& having = "") {
    std::vector<std::string> out;
    for (size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) {
        const std::string element = html.substr(at, html.find('>', at) - at);
        if (element.find(having) == std::string::npos) continue;
        const size_t v = element.find(attribute + "=\"");
        if (v != std::string::npos) out.push_back(element.substr(v + attribute.size() + 2, element.find('"', v + attribute.size() + 2) - v - attribute.size() - 2));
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
// the browser asks for them at once instead of one import after another, and the font every screen
// is drawn in comes with them, before the first tree names it.
TEST_F(UiServerTest, ThePageNamesItsScriptsAndFontUpFront) {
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

    const std::string link = html->get_header_value("Link");
    ASSERT_EQ(link.rfind("</fonts/", 0), 0u) << link;
    EXPECT_NE(link.find(">; rel=preload; as=font; crossorigin"), std::string::npos) << link;
    // Served although no tree has named it yet.
    auto font = get(link.substr(1, link.find('>') - 1));
    ASSERT_EQ(font->status, 200);
    EXPECT_EQ(font->get_header_value("Content-Type"), "font/ttf");
    EXPECT_GT(font->body.size(), 100000u);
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
