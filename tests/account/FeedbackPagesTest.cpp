// Feedback signed in, as the user meets it: the chat page above the entry shows the opinion once it
// is sent, and 大家意见 opens everybody's opinions with it. Each page is read as the browser gets
// it, from the mobile site of the reference server, which walks its stored opinions for both.
#include <gtest/gtest.h>

#include "account/FeedbackViewController.h"
#include "home/content/ExamWebSiteViewController.h"
#include "platform/os/HttpClient.h"
#include "tests/account/AccountFormFixture.h"

namespace {

using FeedbackPagesTest = AccountFormFixture;

// The page a web view shows, fetched as the browser fetches an outside page: without the app's
// cookies.
std::string shownPage(const ui::WebView& wv) {
    EXPECT_FALSE(wv.page().url.empty()) << "a page loaded by its address";
    os::HttpClient browser;
    auto reply = browser.perform(os::HttpRequest::get(wv.page().url).setTimeout(20));
    EXPECT_EQ(reply.status, 200) << wv.page().url << ": " << reply.errorText;
    return reply.body;
}

TEST_F(FeedbackPagesTest, SignedInTheChatAndEverybodysOpinionsShowWhatWasSent) {
    signInAs("demo", "demo1234");
    app->userSession().set("appInfo", os::Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
    auto vc = push<FeedbackViewController>("feedback");
    const std::string opinion = "希望多一些<b>听力</b>题 & 讲解";
    const std::string escaped = "希望多一些&lt;b&gt;听力&lt;/b&gt;题 &amp; 讲解";
    const std::string before = shownPage(*vc->feedbackWebViewForTesting());
    EXPECT_NE(before.find("您好，demo"), std::string::npos) << before;
    EXPECT_EQ(before.find(escaped), std::string::npos);

    ui::testing::type(*vc->fendbackTextViewForTesting(), opinion);
    ui::testing::tap("发送");
    EXPECT_EQ(nextAlert(), "感谢您的反馈！");
    const std::string chat = shownPage(*vc->feedbackWebViewForTesting());
    EXPECT_NE(chat.find("<p class=\"msg\">" + escaped + "</p>"), std::string::npos) << chat;

    ui::testing::tap(*vc->navigationItem().rightBarButtonItem());
    ui::testing::settle();
    auto site = std::dynamic_pointer_cast<ExamWebSiteViewController>(nav->topViewController());
    ASSERT_TRUE(site) << "大家意见 opens the web page screen";
    const std::string all = shownPage(*site->orvanWebViewForTesting());
    EXPECT_NE(all.find("<h3>综合英语 iphone</h3>"), std::string::npos) << all;
    EXPECT_NE(all.find("<li>demo：" + escaped + "</li>"), std::string::npos) << all;
}

}  // namespace
