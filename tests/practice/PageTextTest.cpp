/*
 * Checks the text helpers pages are built with: escapeHtml and escapeJs for attribute and script
 * contexts, cleanMarkup, which removes anything that could run from bank markup but keeps
 * formatting, and pictureTokens, which finds bracketed picture names. The picture scan is compared
 * with fixed cases and with std::regex on random ASCII text, and each helper is run on very large
 * inputs that only a single pass finishes in time.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "practice/text/PageText.h"

namespace {

using pagetext::Token;

// Turns each token's [begin, end) byte range back into its text.
std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& t : pagetext::pictureTokens(text)) out.push_back(text.substr(t.begin, t.end - t.begin));
    return out;
}

TEST(PageTextTest, EscapesForEachPlace) {
    EXPECT_EQ(pagetext::escapeHtml(R"(a"b'c<d>e&f)"), "a&quot;b&#39;c&lt;d&gt;e&amp;f");
    EXPECT_EQ(pagetext::escapeHtml("</textarea><script>x</script>"), "&lt;/textarea&gt;&lt;script&gt;x&lt;/script&gt;");
    EXPECT_EQ(pagetext::escapeHtml("选项\u2028甲"), "选项\u2028甲");

    struct Case {
        std::string in, out;
    };
    // The cases expect quotes and backslashes escaped, line breaks and both Unicode separators
    // written as escapes, < and > as \x3C and \x3E so "</script>" cannot end a script, other
    // control characters as \xNN, and non-ASCII text kept.
    const Case js[] = {
        {"A", "A"},
        {"it's", "it\\'s"},
        {R"(a\b"c)", R"(a\\b\"c)"},
        {"line\nbreak\r", "line\\nbreak\\r"},
        {"sep\u2028par\u2029", "sep\\u2028par\\u2029"},
        {"</script><b>", "\\x3C/script\\x3E\\x3Cb\\x3E"},
        {std::string("nul\0tab\t", 8), "nul\\x00tab\\x09"},
        {"甲乙", "甲乙"},
    };
    for (const auto& c : js) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(pagetext::escapeJs(c.in), c.out);
    }
}

// Every output is cleaned again and must not change. The cases expect values requoted with double
// quotes, tag names lowercased, a "<" that starts no tag escaped, raw-text elements closed, and
// running elements and comments removed together with anything left open.
TEST(PageTextTest, CleanedMarkupKeepsFormattingAndRunsNothing) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"formatting stays", "<b>bold</b> <i>x</i><br/><font color=red>r</font><sup>2</sup>",
         "<b>bold</b> <i>x</i><br /><font color=\"red\">r</font><sup>2</sup>"},
        {"a picture's handler goes", "<img src=\"a.png\" onerror=\"markClick(this)\">", "<img src=\"a.png\">"},
        {"a lazy picture's handler too", "<img loading=\"lazy\" src=\"x\" onerror=\"markClick(this)\">",
         "<img loading=\"lazy\" src=\"x\">"},
        {"capitals and slashes as the browser reads them", "<IMG/SRC=x/ONERROR=alert(1)><SVG/ONLOAD=go()>",
         "<img src=\"x/ONERROR=alert(1)\"><svg>"},
        {"handlers after odd separators", "<p\tclass='c'\n onClick = \"x\" title=t>p</p>", "<p class=\"c\" title=\"t\">p</p>"},
        {"a meta refresh goes", "<meta http-equiv=\"refresh\" content=\"3;url=qbprotocol://chongzuoClick/\">text", "text"},
        {"scripts go with their content", "a<script>go('qbprotocol://markClick/')</script>b<SCRIPT src=x></SCRIPT >c", "abc"},
        {"an unclosed script takes the rest", "a<script>alert(1)<b>b</b>", "a"},
        {"frames, objects, embeds and bases go",
         "<iframe src=\"qbprotocol://favClick/\"><b>x</b></iframe>"
         "<object data=x><b>o</b></object><embed src=x><frame src=x><base href=x>y",
         "<b>o</b>y"},
        {"comments and declarations go", "a<!-- <img src=x onerror=y> -->b<!-->c<!--->d<!DOCTYPE html><?php x ?>e", "abcde"},
        {"an unclosed comment takes the rest", "a<!-- b", "a"},
        {"quotes cannot break out of a value", "<a title='x\" onclick=\"y'>t</a>",
         "<a title=\"x&quot; onclick=&quot;y\">t</a>"},
        {"nor a value out of a raw-text element", "<style><b title=\"</style><img src=x onerror=markClick(this)>\">",
         "<style><b title=\"&lt;/style&gt;&lt;img src=x onerror=markClick(this)&gt;\"></style>"},
        {"nor out of a text area", "<textarea><b title='</textarea><svg onload=favClick()>'>",
         "<textarea><b title=\"&lt;/textarea&gt;&lt;svg onload=favClick()&gt;\"></textarea>"},
        {"a < that starts no tag is text", "1 < 2 <3 </ 4> 5", "1 &lt; 2 &lt;3  5"},
        {"an unclosed tag at the end goes", "a<img src=\"x", "a"},
        {"a raw-text element left open is closed", "<textarea>abc", "<textarea>abc</textarea>"},
        {"a style element left open too", "<style>p{color:red}", "<style>p{color:red}</style>"},
        {"plaintext goes", "<plaintext>x<b>y</b>", "x<b>y</b>"},
        {"names of other characters go", "<x:script>a</x:script><my-tag>b</my-tag><p \"onclick\"=x>c",
         "a<my-tag>b</my-tag><p>c"},
        {"CDATA in SVG cannot hide a handler", "<svg><![CDATA[><img src=x onerror=alert(1)>]]></svg>",
         "<svg><img src=\"x\">]]></svg>"},
        {"nor a style in SVG", "<svg><style><img src=x onerror=alert(1)></style></svg>",
         "<svg><style><img src=\"x\"></style></svg>"},
        {"entities stay as written", "&lt;b&gt; &amp; &#60;script&#62;", "&lt;b&gt; &amp; &#60;script&#62;"},
        {"picture tokens stay", "见图[fig1.png]。", "见图[fig1.png]。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pagetext::cleanMarkup(c.in), c.out);
        EXPECT_EQ(pagetext::cleanMarkup(pagetext::cleanMarkup(c.in)), c.out) << "cleaning again changes nothing";
    }
}

// A space, tab, LF, FF or CR inside the brackets ends a candidate, and so do U+3000, U+00A0,
// U+2028 and U+202F, but not U+000B, U+0085 or U+FEFF. A token starts at the leftmost "[", so
// "[[b.png]" is one token.
TEST(PageTextTest, FindsPictureTokensAsTheExpressionDoes) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"见图[fig1.png]。", {"[fig1.png]"}},
        {"[a.gif][b.jpg][c.jpeg][d.bmp][e.tif]", {"[a.gif]", "[b.jpg]", "[c.jpeg]", "[d.bmp]"}},
        {"capitals [FIG.PNG] [x.JpEg]", {"[FIG.PNG]", "[x.JpEg]"}},
        {"[my pic.png] has a space", {}},
        {"[a [b.png]", {"[b.png]"}},
        {"[[b.png]", {"[[b.png]"}},
        {"[a.png].png]", {"[a.png]"}},
        {"[.png]", {"[.png]"}},
        {"[dir/图表3.png]", {"[dir/图表3.png]"}},
        {"[a\u3000b.png] [a\u00A0b.png] [a\u2028b.png] [a\u202Fb.png]", {}},
        {"[a\vb.png] [a\u0085b.png] [a\uFEFFb.png]", {"[a\vb.png]", "[a\u0085b.png]", "[a\uFEFFb.png]"}},
        {"[a.png [b.png ]", {}},
        {"[a.pn] [a.png", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokensOf(c.text), c.tokens);
    }
}

TEST(PageTextTest, TokensMatchTheRegularExpressionOnRandomText) {
    // On ASCII text, whose spaces std::regex knows, the scan and the expression agree.
    const std::regex expression(R"(\[[^ \t\n\f\r]*?\.(gif|jpg|jpeg|png|bmp)\])", std::regex::icase);
    const std::string alphabet = "[].pngjefGPB a\t/";
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        size_t length = rng() % 40;
        for (size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
        // Every third round ends with a valid token so matches are compared, not only their
        // absence; the fixed seed makes any failing text repeat.
        if (round % 3 == 0) text += "[x.png]";
        std::vector<std::string> expected;
        for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) expected.push_back(it->str());
        ASSERT_EQ(tokensOf(text), expected) << "text: \"" << text << "\"";
    }
}

TEST(PageTextTest, HugeAndOddTextsTakeOnePass) {
    // No time is measured: a quadratic scan would not end within the test's time-out.
    std::string runs;
    // Each "[" opens a candidate that never closes; a scan restarting at every "[" would walk
    // about 105000 characters 35000 times.
    for (int i = 0; i < 35000; ++i) runs += "[ab";
    EXPECT_TRUE(pagetext::pictureTokens(runs).empty());
    EXPECT_EQ(pagetext::cleanMarkup(runs), runs);

    std::string many;
    for (int i = 0; i < 100000; ++i) many += "[p" + std::to_string(i % 10) + ".png]";
    EXPECT_GE(many.size(), 800000u);
    // Each "[pN.png]" is 8 bytes, so 100000 of them make 800000 bytes.
    EXPECT_EQ(pagetext::pictureTokens(many).size(), 100000u);

    std::string tags;
    for (int i = 0; i < 100000; ++i) tags += "<b onclick=x>";
    // Each "<b onclick=x>" cleans to "<b>", 3 bytes, and below each lone "<" becomes "&lt;", 4
    // bytes.
    EXPECT_EQ(pagetext::cleanMarkup(tags).size(), 100000u * 3);
    std::string lts(300000, '<');
    EXPECT_EQ(pagetext::cleanMarkup(lts).size(), 300000u * 4);
    std::string endTags;
    for (int i = 0; i < 50000; ++i) endTags += "<script></scrip";
    // No "</script>" ever closes the first script, as each "</scrip" is cut short, so everything
    // from there drops.
    EXPECT_EQ(pagetext::cleanMarkup(endTags), "");
}

}  // namespace
