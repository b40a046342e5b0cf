// What the browser waits for before it shows a screen: the page's own scripts and font, a
// question page's style, scripts and pictures, each asked for as early as the browser can, and
// answers that cost no compressing on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/platform/web/PageClient.h"

using namespace webtest;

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
