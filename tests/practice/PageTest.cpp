/*
 * Checks the HTML the answering screen builds for a question, loaded through the PracticeTest
 * fixture's setRun and load and read back with htmlOf. Two helpers cut the page into pieces:
 * between collects each text after an opening marker up to its closing one, and area takes one
 * named div up to the next div in the fixed order of areas. The tests cover the head's content
 * security policy with its per-page nonce, the buttons and input handlers per mode and question
 * type, the header, stem and favourite, the explanation cell, night mode, and how bank text is
 * escaped and cleaned.
 */
#include <algorithm>

#include "platform/web/PagePolicy.h"
#include "practice/pages/BaseTestHtmlViewController.h"
#include "practice/pages/TestPageTemplate.h"
#include "tests/practice/PracticeFixture.h"

namespace practicetest {
namespace {

// The texts between two markers, in order.
std::vector<std::string> between(const std::string& html, const std::string& open, const std::string& close) {
    std::vector<std::string> out;
    // Searching on from one past the last hit finds overlapping openings; a missing close leaves
    // end at npos, and substr then runs to the end of the text.
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        size_t start = at + open.size(), end = html.find(close, start);
        out.push_back(html.substr(start, end - start));
    }
    return out;
}

// The text of an area of the page (its div up to the next area).
std::string area(const std::string& html, const std::string& id) {
    static const std::vector<std::string> kOrder = {"Description_Area", "FrontTitle_Area",   "MainTitle_Area", "Reply_Area",
                                                    "Explain_Area",     "HiddenAnswer_Area", "belowView",      "MarkBtn_Area"};
    size_t start = html.find("<div id=\"" + id + "\"");
    auto it = std::find(kOrder.begin(), kOrder.end(), id);
    // MarkBtn_Area, the last in kOrder, has no successor area and so ends at </body>.
    size_t end = it + 1 == kOrder.end() ? html.find("</body>") : html.find("<div id=\"" + *(it + 1) + "\"", start);
    return start == std::string::npos ? "" : html.substr(start, end - start);
}

using PageTest = PracticeTest;

TEST_F(PageTest, ThePageFollowsTheTemplateUnderItsPolicy) {
    setRun({{.first = true}});
    load(0);
    const std::string html = htmlOf();
    EXPECT_EQ(screen->webViews[0]->page().baseURL, BaseTestHtmlViewController::bundleBaseURL());
    EXPECT_EQ(screen->webViews[0]->page().form, ui::WebPageForm::AppBuilt);
    EXPECT_EQ(BaseTestHtmlViewController::bundleBaseURL().rfind("file://", 0), 0u);
    auto nonce = web::PagePolicy::nonceInPage(html);
    ASSERT_TRUE(nonce);
    // The policy comes first in the head, then the old charset meta, the style sheet and the scripts.
    std::vector<std::string> order = {"<head>",
                                      "Content-Security-Policy",
                                      "charset=gb2312",
                                      "MSThemeCompatible",
                                      "<title></title>",
                                      "href=\"main.css\" rel=\"stylesheet\" type=\"text/css\" nonce=\"" + *nonce + "\"",
                                      "src=\"jquery-3.6.1.min.js\" nonce=\"" + *nonce + "\"",
                                      "<script type=\"text/javascript\" nonce=\"" + *nonce + "\">",
                                      "<style type=\"text/css\" nonce=\"" + *nonce + "\">",
                                      "font-size: 18px",
                                      "<body class=\"TestBody\">",
                                      "<div class=\"TestCaption\"></div>",
                                      "<div id=\"zoom\">",
                                      "<div id=\"Description_Area\">",
                                      "<div id=\"FrontTitle_Area\">",
                                      "<div id=\"MainTitle_Area\">",
                                      "<div id=\"Reply_Area\">",
                                      "<div id=\"Explain_Area\" style=\"display:none;\">",
                                      "<div id=\"HiddenAnswer_Area\">",
                                      "<div id=\"belowView\">",
                                      "<div id=\"MarkBtn_Area\">"};
    size_t at = 0;
    for (const auto& part : order) {
        size_t found = html.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " missing or out of order";
        at = found;
    }
    // Each inline handler the template uses must be allowed by its hash in the policy, or the web
    // view would refuse to run it.
    for (auto handler : testpage::handlers())
        EXPECT_TRUE(has(html, web::PagePolicy::hashSource(handler))) << "handler not allowed: " << handler;
    EXPECT_TRUE(has(html, "object-src 'none'; base-uri 'none'"));
    // Nothing loads but what the page names: its styles by the nonce, its own pictures by name.
    auto range = web::PagePolicy::policyInPage(html);
    ASSERT_TRUE(range);
    const std::string policy = html.substr(range->first, range->second);
    // The policy must begin by denying every source, so only what it lists afterwards can load.
    EXPECT_EQ(policy.rfind("default-src 'none'; ", 0), 0u) << policy;
    EXPECT_TRUE(has(policy, "style-src 'nonce-" + *nonce + "'; style-src-attr 'unsafe-inline'; img-src ")) << policy;
    // Each picture is allowed by its full bundle URL; the check below ensures the bare bundle base
    // followed by a space never appears, which would allow every file in it.
    for (auto picture : testpage::pictures())
        EXPECT_TRUE(has(policy, " " + BaseTestHtmlViewController::bundleBaseURL() + std::string(picture))) << picture;
    EXPECT_FALSE(has(policy, " " + BaseTestHtmlViewController::bundleBaseURL() + " ")) << "never the whole bundle";
    EXPECT_FALSE(has(html, "[Style_Area]") || has(html, "[Page_Nonce]") || has(html, "[Reply_Area]"));
    // Each page has a fresh nonce.
    load(0);
    // Loading the same question again must produce a different nonce.
    EXPECT_NE(web::PagePolicy::nonceInPage(htmlOf()), nonce);
}

// For each mode and type the test reads the image buttons under the question and the onclick of
// each option input. Mode 1 has no buttons below; mode 7 has neither buttons nor option inputs;
// XTEST in mode 2 has inputs with no onclick. Among these cases only XTEST in mode 0 gets the
// show-answer button.
TEST_F(PageTest, ButtonsAndInputsGoByMode) {
    struct Case {
        int mode;
        std::string type;
        std::vector<std::string> below;     // names of the buttons below the question
        std::vector<std::string> handlers;  // of the options, in order
        bool confirm;
    };
    const Case cases[] = {
        {0, "ATEST", {"收藏", "笔记", "批阅"}, {"radioReplyClick(this)", "radioReplyClick(this)"}, false},
        {1, "ATEST", {}, {"radioReplyClickForTest(this)", "radioReplyClickForTest(this)"}, false},
        {2, "ATEST", {"收藏", "重做", "笔记"}, {"radioReplyClick(this)", "radioReplyClick(this)"}, false},
        {7, "ATEST", {}, {}, false},
        {0, "XTEST", {"收藏", "笔记", "批阅"}, {"checkboxReplyClick()", "checkboxReplyClick()"}, true},
        {1, "XTEST", {}, {"checkboxReplyClick()", "checkboxReplyClick()"}, false},
        {2, "XTEST", {"收藏", "重做", "笔记"}, {"", ""}, false},
        {7, "XTEST", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " in mode " + std::to_string(c.mode));
        screen->mode = c.mode;
        // Two questions, so question 0 is never the last and MarkBtn_Area must hold no mark
        // button.
        setRun({{.type = c.type, .aid = "1"}, {.type = c.type, .aid = "2"}});
        load(0);
        std::string html = htmlOf();
        EXPECT_EQ(between(area(html, "belowView"), "<input type=\"image\" name=\"", "\""), c.below);
        std::string kind = c.type == "XTEST" ? "checkbox" : "radio";
        std::vector<std::string> handlers;
        for (const auto& input : between(area(html, "Reply_Area"), "<input type=\"" + kind + "\"", "/>")) {
            auto on = between(input, "onclick=\"", "\"");
            // An input without onclick records "", keeping the list aligned with the options.
            handlers.push_back(on.empty() ? "" : on.front());
        }
        EXPECT_EQ(handlers, c.handlers);
        EXPECT_EQ(has(html, "id=\"btnShowAnswer\""), c.confirm);
        EXPECT_FALSE(has(area(html, "MarkBtn_Area"), "批阅")) << "not the last question";
    }
}

// Indexes 0 and 2 of three questions are loaded in modes 0, 1 and 2; only mode 1 at index 2, the
// last, gets the wide mark button. The counter is index plus one over the count, e.g. "3/3、" for
// index 2.
TEST_F(PageTest, TheWideMarkButtonIsOnTheLastTestPageOnly) {
    setRun({{.aid = "1"}, {.aid = "2"}, {.aid = "3"}});
    for (int mode : {0, 1, 2}) {
        screen->mode = mode;
        for (size_t index : {0u, 2u}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", question " + std::to_string(index));
            load(index);
            bool wide = has(area(htmlOf(), "MarkBtn_Area"),
                            "value=\"批阅\" style=\"width:95%;height:25px;\" onclick=\"markClick(this)\"");
            EXPECT_EQ(wide, mode == 1 && index == 2);
            EXPECT_TRUE(has(htmlOf(), ">" + std::to_string(index + 1) + "/3、"));
        }
    }
}

// The first question has the first flag, so its description cell shows the style explanation
// numbered 1, and fav, so the filled star and the cancel button appear. Its title holds
// "[Explain_Area]" as plain text: the answer label still occurs once only, so a placeholder inside
// question text is not filled. The second has an empty description cell and its stem in
// FrontTitle_Area.
TEST_F(PageTest, HeaderStemTitleAndFavourite) {
    setRun({{.aid = "1", .title = "First [Explain_Area] title", .first = true, .fav = true},
            {.aid = "2", .title = "Second", .front = "The shared stem."}});
    load(0);
    std::string first = htmlOf();
    EXPECT_TRUE(has(area(first, "Description_Area"), "<TD class=\"TestStyleExplain\"> 1、Style explained. </TD>"));
    EXPECT_TRUE(has(area(first, "MainTitle_Area"),
                    "<input type=\"image\" id=\"fav\" width=\"20px\" height=\"20px\" src=\"ic_t_fav_true.png\" "
                    "onclick=\"favClick()\" />1/2、First [Explain_Area] title"));
    EXPECT_TRUE(has(area(first, "belowView"), "src=\"favCancelBtn.png\""));
    EXPECT_EQ(count(first, "正确答案"), 1u) << "a placeholder in a text is not filled";
    load(1);
    std::string second = htmlOf();
    EXPECT_TRUE(has(area(second, "Description_Area"), "<TD class=\"TestStyleExplain\">  </TD>"));
    EXPECT_TRUE(has(area(second, "FrontTitle_Area"), "<TD class=\"TestContent\">The shared stem.</TD>"));
    EXPECT_TRUE(has(second, "src=\"ic_t_fav_false.png\""));
    EXPECT_TRUE(has(second, "src=\"favBtn.png\""));
}

// The web view is moved to x = 320 with width 320 while currentLoadTest still names question 0.
// The page reports position 1 and shows the favourite images of question index 1, so it goes by
// where the web view stands, not by the question being loaded.
TEST_F(PageTest, TheFavouriteFollowsTheQuestionAtThePagesPosition) {
    setRun({{.aid = "1"}, {.aid = "2", .fav = true}});
    screen->view();
    // The web view stands at the second question while the first is being loaded.
    screen->webViews[0]->setFrame({320, 0, 320, 480});
    screen->pager->currentLoadTest = screen->pager->testArray[0];
    bool done = false;
    auto page = TestHtmlVCFactory::createTestHtmlVC("ATEST", screen, screen->webViews[0]);
    page->AsynloadWebViewHtml([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(page->position(), 1);
    EXPECT_TRUE(has(htmlOf(), "src=\"ic_t_fav_true.png\""));
    EXPECT_EQ(page->favImage(), "ic_t_fav_true.png");
    EXPECT_EQ(page->favImage_down(), "favCancelBtn.png");
}

// The hidden cell always shows the correct answer. A real explanation adds a reasoning line; the
// one-character text of the second case and an empty text drop it, while no explanation at all
// keeps the label with nothing after it.
TEST_F(PageTest, Explanation) {
    struct Case {
        std::optional<std::string> explain;
        std::string cell;
    };
    const Case cases[] = {
        {"Because.", "<TD class=\"HideAnswer\"> 正确答案: A\u3000<br/>解题思路: Because. </TD>"},
        {"略", "<TD class=\"HideAnswer\"> 正确答案: A\u3000<br/> </TD>"},
        {"", "<TD class=\"HideAnswer\"> 正确答案: A\u3000<br/> </TD>"},
        {std::nullopt, "<TD class=\"HideAnswer\"> 正确答案: A\u3000<br/>解题思路:  </TD>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.explain.value_or("(none)"));
        setRun({{.explain = c.explain}});
        load(0);
        std::string explain = area(htmlOf(), "Explain_Area");
        EXPECT_TRUE(has(explain, "<div class=\"Answer\">"));
        EXPECT_TRUE(has(explain, c.cell)) << explain;
    }
}

// The large font setting makes the explanation area 20px in both modes. Night mode adds a second
// nonce'd style block and sets every web view's scroll view background to rgb(26, 33, 49), the
// page's #1a2131; by day it is white.
TEST_F(PageTest, NightModeAndFontSize) {
    os::UserDefaults::standardUserDefaults().setObject(Value("大号"), "fontSize");
    for (bool night : {true, false}) {
        SCOPED_TRACE(night ? "night" : "day");
        os::UserDefaults::standardUserDefaults().setBool(night, "isNightMode");
        setRun(std::vector<SampleQuestion>{{}});
        load(0);
        std::string html = htmlOf();
        EXPECT_TRUE(has(html, "#Explain_Area { font-size: 20px; }"));
        EXPECT_EQ(has(html, ".TestStyleExplain { color: #7aa5d6; } .TestBody { background-color: #1a2131; }"), night);
        EXPECT_EQ(count(html, "<style type=\"text/css\" nonce=\""), night ? 2u : 1u);
        auto expected = night ? ui::Color::rgb255(26, 33, 49) : ui::Color::whiteColor();
        for (auto& wv : screen->webViews) EXPECT_EQ(wv->scrollView().backgroundColor(), expected);
    }
}

// Only the body, from "<body" on, is searched, so the head's policy text cannot satisfy or spoil a
// check. Option names are escaped in attributes, bank texts lose handlers, scripts, metas, frames,
// objects, embeds and bases, a free-text reply is escaped both in its value and inside its
// textarea, and the answer is cleaned markup in the explanation but escaped in its hidden value.
TEST_F(PageTest, ValuesAreEscapedAndTextsCleaned) {
    struct Case {
        const char* name;
        SampleQuestion question;
        std::optional<std::string> reply{};
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {.name = "option names and texts",
         .question = {.options = {{"A\"x", "<b>bold</b> \" ' <img src=x onerror=\"markClick(this)\">"}}, .answer = "A\"x"},
         .present =
             {"id=\"radio_A&quot;x\" name=\"radiogroup\" value=\"A&quot;x\"",
              "<label for=\"radio_A&quot;x\" onclick=\"javascript:void(0)\"> A&quot;x.<b>bold</b> \" ' <img src=\"x\"> </label>",
              "<img name=\"right_A&quot;x\" src=\"right.png\"",
              "<input name=\"test_answer\" type=\"hidden\" value=\"A&quot;x\">"},
         .absent = {"onerror"}},
        {.name = "a free-text reply cannot close its text area",
         .question = {.type = "JDTEST", .answer = "ref"},
         .reply = "x</textarea><script>alert(1)</script>\"'\u2028",
         .present =
             {"value=\"x&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;\u2028\" onblur=\"getTextarea()\" "
              "cols='45' rows=\"5\" class=\"FlatInput\">x&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;\u2028</textarea>"},
         .absent = {"<script>alert"}},
        {.name = "handlers, scripts and metas of bank texts",
         .question = {.title = "T<img loading=\"lazy\" src=\"x\" onerror=\"markClick(this)\"><meta http-equiv=\"refresh\" "
                               "content=\"3;url=qbprotocol://chongzuoClick/\"><script>go()</script>",
                      .explain = "<iframe src=\"qbprotocol://favClick/\"></iframe>E<svg onload=\"favClick()\">",
                      .front = "<object data=\"x\"></object><embed src=\"y\"><base href=\"z\">F"},
         .present = {"1/1、T<img loading=\"lazy\" src=\"x\">", "解题思路: E<svg>", ">F</TD>"},
         .absent = {"onerror", "refresh", "go()", "<iframe", "onload", "<object", "<embed", "<base"}},
        {.name = "the answer is text in the explanation",
         .question = {.answer = "<b onmouseover=x>A</b>"},
         .present = {"正确答案: <b>A</b>", "value=\"&lt;b onmouseover=x&gt;A&lt;/b&gt;\""},
         .absent = {"onmouseover=x>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = makeQuestion(c.question);
        q->reply = c.reply;
        setRun(std::vector<Questions::Ptr>{q});
        load(0);
        std::string body = htmlOf().substr(htmlOf().find("<body"));
        for (const auto& p : c.present) EXPECT_TRUE(has(body, p)) << p << "\nin\n" << body;
        for (const auto& a : c.absent) EXPECT_FALSE(has(body, a)) << a;
    }
}

// YTEST gets no page: loadPage returns false and the web view's html stays empty. Each of the
// seven types makes the page the web view's delegate with bouncing off; JDTEST and TKTEST get a
// text area, XTEST checkboxes, the rest radios.
TEST_F(PageTest, OnlyTheSevenTypesHavePages) {
    setRun({{.type = "YTEST"}});
    EXPECT_FALSE(screen->loadPage(0, 0));
    EXPECT_TRUE(screen->webViews[0]->page().html.empty());
    for (std::string type : {"ATEST", "BTEST", "A3TEST", "XTEST", "PDTEST", "JDTEST", "TKTEST"}) {
        SCOPED_TRACE(type);
        setRun({{.type = type}});
        auto page = load(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(screen->webViews[0]->delegate(), page);
        EXPECT_FALSE(screen->webViews[0]->scrollView().bounces());
        bool text = type == "JDTEST" || type == "TKTEST";
        EXPECT_EQ(has(htmlOf(), "<textarea id=\"textarea_reply\""), text);
        EXPECT_EQ(has(htmlOf(), "type=\"checkbox\""), type == "XTEST");
        EXPECT_EQ(has(htmlOf(), "type=\"radio\""), !text && type != "XTEST");
    }
}

}  // namespace
}  // namespace practicetest
