// The pieces of the chapter, search and quick-practice screens that work without a screen: the
// chapter tree filter, question list rows, pages and the mock exam's request.
#include <regex>

#include "practice/functions/Chapter.h"
#include "practice/functions/CreateTestsList.h"
#include "practice/functions/MockExam.h"
#include "tests/practice/PracticeFixture.h"

namespace practicetest {
namespace {

// Builds a chapter node as the server sends it; Childs is set only when a value is passed, so a
// node made without one lacks the key, unlike one given null, text or an empty list.
Value node(Value id, const std::string& name, Value total, Value childs = Value()) {
    Value n = Value::object({{"ID", std::move(id)}, {"Name", name}, {"Total", std::move(total)}});
    if (!childs.isNone()) n.set("Childs", std::move(childs));
    return n;
}

// The filtered tree as "name(child, child)".
std::string shape(const Value::Array& nodes) {
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty()) out += ", ";
        out += n["Name"].stringValue();
        // Text, null or missing children in the input must come out as arrays too; a "!" in the
        // shape exposes any node where that did not happen.
        if (!n["Childs"].isArray()) out += "!";  // every listed node has a list of children
        if (!n["Childs"].empty()) out += "(" + shape(n["Childs"].items()) + ")";
    }
    return out;
}

// Across the cases a node survives only with a Total that reads as a positive number (0, "0",
// "abc" and none all drop), a top-level node also needs a non-empty child list, the two special
// names drop with their subtrees at any depth, and child entries that are not objects vanish.
TEST(ChapterTreeTest, FilterDropsChaptersWithoutQuestionsAndTheTwoSpecialOnesWithTheirSubtrees) {
    struct Case {
        const char* name;
        Value body;
        std::string listed;
    };
    const Value leaf = node(9, "leaf", 3);
    const Case cases[] = {
        {.name = "totals",
         .body = Value::array({node(1, "top", 10,
                                    Value::array({node(2, "zero", 0), node(3, "text zero", "0"), node(4, "letters", "abc"),
                                                  node(5, "missing", Value()), node(6, "kept", "7")}))}),
         .listed = "top(kept)"},
        {.name = "a top-level chapter needs questions and children",
         .body = Value::array({node(1, "no total", 0, Value::array({leaf})), node(2, "no children", 5),
                               node(3, "null children", 5, Value::null()), node(4, "empty children", 5, Value::array()),
                               node(5, "text children", 5, "x"), node(6, "ok", 5, Value::array({leaf}))}),
         .listed = "ok(leaf)"},
        {.name = "the special chapters at the top",
         .body = Value::array({node(1, "专项练习", 5, Value::array({leaf})), node(2, "考前押题", 5, Value::array({leaf}))}),
         .listed = ""},
        {.name = "the special chapters three levels down, with what lies below them",
         .body = Value::array(
             {node(1, "a", 5,
                   Value::array({node(2, "b", 5,
                                      Value::array({node(3, "c", 5,
                                                         Value::array({node(4, "专项练习", 5, Value::array({leaf})),
                                                                       node(5, "考前押题", 5), node(6, "d", 5)}))}))}))}),
         .listed = "a(b(c(d)))"},
        {.name = "children that are no list or no object",
         .body = Value::array({node(1, "a", 5,
                                    Value::array({node(2, "text", 5, "x"), node(3, "null", 5, Value::null()),
                                                  Value("not a node"), Value(7), node(4, "empty", 5, Value::array())}))}),
         .listed = "a(text, null, empty)"},
        {.name = "not a list at all", .body = Value("x"), .listed = ""},
        {.name = "a top-level item that is no object", .body = Value::array({Value(1), Value::null()}), .listed = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(chaptertree::filter(c.body)), c.listed);
    }
}

// "gone" has Total 0 and its sibling is a special chapter, so "mid" keeps an empty Childs array
// and becomes a leaf; its ID stays as stored.
TEST(ChapterTreeTest, AChapterWhoseChildrenAllDropBecomesALeafAndTheStoredTreeStaysAsItWas) {
    Value body = Value::array(
        {node(1, "top", 5, Value::array({node(2, "mid", 5, Value::array({node(3, "gone", 0), node(4, "专项练习", 2)}))}))});
    // Compared at the end to show filter leaves its input untouched.
    const Value stored = body;
    auto listed = chaptertree::filter(body);
    ASSERT_EQ(shape(listed), "top(mid)");
    const Value& mid = listed[0]["Childs"].at(0);
    EXPECT_TRUE(mid["Childs"].isArray());
    EXPECT_TRUE(mid["Childs"].empty()) << "a leaf now: a tap opens its own test";
    EXPECT_EQ(mid["ID"], Value(2)) << "the id as stored";
    EXPECT_EQ(body, stored);
}

// The cases expect each answer letter replaced by its option text, several letters each followed
// by "。", and a letter with no option as an empty piece, so "AE" gives "x。。", while a lone unknown
// letter gives "". Without options a free-text answer is kept unless it is one character, which
// gives "". A stem is prefixed to the title, picture tokens become the picture marker and markup
// stays as text.
TEST(QuestionRowTest, RowsSayTheQuestionAndItsAnswerInWords) {
    struct Case {
        const char* name;
        SampleQuestion q;
        bool noOptions = false;
        std::string title, answer;
    };
    const std::vector<std::pair<std::string, std::string>> abcd = {{"A", "x"}, {"B", "y"}, {"C", "z"}, {"D", "w"}};
    const Case cases[] = {
        {.name = "one letter", .q = {.title = "T", .options = abcd, .answer = "B"}, .title = "T", .answer = "y"},
        {.name = "several letters", .q = {.title = "T", .options = abcd, .answer = "ABD"}, .title = "T", .answer = "x。y。w。"},
        {.name = "a letter without an option",
         .q = {.title = "T", .options = abcd, .answer = "AE"},
         .title = "T",
         .answer = "x。。"},
        {.name = "one letter naming no option",
         .q = {.title = "T", .options = abcd, .answer = "E"},
         .title = "T",
         .answer = ""},
        {.name = "free text",
         .q = {.type = "JDTEST", .title = "T", .answer = "a long answer"},
         .noOptions = true,
         .title = "T",
         .answer = "a long answer"},
        {.name = "one character without options",
         .q = {.type = "JDTEST", .title = "T", .answer = "是"},
         .noOptions = true,
         .title = "T",
         .answer = ""},
        {.name = "no answer", .q = {.title = "T", .options = abcd, .answer = ""}, .title = "T", .answer = ""},
        {.name = "a stem before the title",
         .q = {.title = "sub", .options = abcd, .answer = "C", .front = "stem "},
         .title = "stem sub",
         .answer = "z"},
        {.name = "pictures",
         .q = {.title = "see [fig1.JPG] and [a b.png]", .options = {{"A", "[x.Gif]"}}, .answer = "A"},
         .title = "see [图] and [a b.png]",
         .answer = "[图]"},
        {.name = "markup stays text",
         .q = {.title = "<img src=x onerror=alert(1)>", .options = abcd, .answer = "A"},
         .title = "<img src=x onerror=alert(1)>",
         .answer = "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = makeQuestion(c.q);
        q->AllTestID = "42";
        Value row = CreateTestsList::analysisListItem(*q);
        EXPECT_EQ(row["AID"], Value("42"));
        EXPECT_EQ(row["Title"], Value(c.title));
        EXPECT_EQ(row["AnswerText"], Value(c.answer));
    }
}

// The picture expression as written, to check the one-pass replacement against.
std::string byRegex(const std::string& text) {
    // icase lets extensions match in any case; the lazy (\S)*? ends each match at the first
    // closing extension, so "[a.jpg]b.png]" becomes "[图]b.png]".
    static const std::regex token(R"(\[{1}(\S)*?\.(gif|jpg|jpeg|png|bmp)\]{1})", std::regex::icase);
    return std::regex_replace(text, token, "[图]");
}

// The texts cover nested and stray brackets, whitespace inside, wrong or doubled extensions, case,
// non-ASCII names and empty input, so any difference from the regex's leftmost, shortest matching
// shows.
TEST(QuestionRowTest, PictureTokensAreReplacedAsTheExpressionDoesInOnePass) {
    const char* texts[] = {
        "[a.png]",
        "[A.PNG]",
        "x[a.jpeg]y",
        "[a.jpg][b.bmp]",
        "[a b.png]",
        "[[x.png]",
        "[x.png]]",
        "[.gif]",
        "[a.png",
        "a.png]",
        "[a.pngx]",
        "[a.txt]",
        "[a.png.gif]",
        "[a].png]",
        "[a\t.png]",
        "[图.png]",
        "[a.jpegg] [b.Jpeg]",
        "[[[a.gif]",
        "[a.gif ] [b.gif]",
        "",
        "no picture",
        "[",
        "[].png]",
        "[a.jpg]b.png]",
        "前[题图1.jpg]后",
        "[a.pn]g]",
        "[x.png][",
        "[\n.png]",
    };
    for (const char* text : texts) EXPECT_EQ(CreateTestsList::changeString(text), byRegex(text)) << text;
}

// Texts on which the expression's engines fail: std::regex overflows its stack on the first, a
// backtracking engine takes seconds on the second.
TEST(QuestionRowTest, HugeTexts) {
    // In the third text the match starts at the first "[" and takes every later "[" as a non-space
    // character, so the whole string is one token and becomes a single marker; the other two never
    // close and come back unchanged.
    const std::string cases[] = {
        "[" + std::string(100000, 'a'),
        std::string(10000, '[') + ".pngx",
        std::string(1 << 20, '[') + "a.png]",
    };
    for (const auto& text : cases) {
        std::string out = CreateTestsList::changeString(text);
        EXPECT_EQ(out, text.back() == ']' ? std::string("[图]") : text);
    }
}

// Pages hold 20 items. The cases expect a ceiling division of at least 1: 21 gives 2, 40 gives 2,
// and "x", "-3" and "" give 1. For the int64 maximum, 9223372036854775807 / 20 rounds up to
// 461168601842738791 without overflowing.
TEST(PagingTest, PagesAndJumpEntries) {
    struct Count {
        Value message;
        std::int64_t pages;
    };
    const Count counts[] = {{"20", 1}, {"21", 2}, {"40", 2},
                            {35, 2},   {"x", 1},  {"-3", 1},
                            {"0", 1},  {"", 1},   {"9223372036854775807", 461168601842738791}};
    for (const auto& c : counts) EXPECT_EQ(paging::pageCount(c.message.intValue()), c.pages) << c.message.toJson();

    struct Entry {
        const char* text;
        std::int64_t n;
    };
    // Entries parse like strtoll: leading blanks and a plus sign are allowed, parsing stops at the
    // first non-digit ("2abc" is 2), text without digits is 0, and a value beyond range clamps to
    // the int64 maximum.
    const Entry entries[] = {
        {" 2", 2},  {"+2", 2},  {"2abc", 2}, {"0", 0},
        {"abc", 0}, {"-1", -1}, {"", 0},     {"99999999999999999999", std::numeric_limits<std::int64_t>::max()}};
    for (const auto& e : entries) EXPECT_EQ(paging::jumpEntry(e.text), e.n) << e.text;

    struct Page {
        size_t items;
        std::int64_t page;
        std::pair<size_t, size_t> range;
    };
    // A 1-based page maps to a half-open item range cut at the count: page 3 of 45 is [40, 45),
    // page 3 of 40 is [40, 40), page 0 is [0, 0).
    const Page pages[] = {{45, 1, {0, 20}},  {45, 2, {20, 40}}, {45, 3, {40, 45}},
                          {40, 2, {20, 40}}, {40, 3, {40, 40}}, {5, 0, {0, 0}}};
    for (const auto& p : pages) EXPECT_EQ(paging::pageRange(p.items, p.page), p.range) << p.items << " " << p.page;
}

// checkedIds keeps rows with a non-zero isChecked in order, giving "101,103,202". styleCounts
// turns each StyleID, number or string, into text and pairs it with the count at the same position
// parsed as a number: "07" becomes 7, "" and "0" become 0.
TEST(MockExamRequestTest, CheckedIdsInOrderAndEveryStyleWithItsCount) {
    Value::Array rows;
    const std::pair<const char*, int> subjects[] = {{"101", 1}, {"102", 0}, {"103", 1}, {"201", 0}, {"202", 1}};
    for (auto [id, checked] : subjects) rows.push_back(Value::object({{"subjectId", id}, {"isChecked", checked}}));
    Value::Array styles = {Value::object({{"StyleID", 1}, {"Style1", "a"}}), Value::object({{"StyleID", "3"}, {"Style1", "b"}}),
                           Value::object({{"StyleID", 7}, {"Style1", "c"}})};
    auto body = mockexam::request("quenlowcore", mockexam::styleCounts(styles, {"07", "", "0"}), mockexam::checkedIds(rows));
    EXPECT_EQ(body, Value::parseJson(R"({"AppEName":"quenlowcore","Sbjs":"101,103,202",
        "KeyWord":[{"Key":"1","Value":7},{"Key":"3","Value":0},{"Key":"7","Value":0}]})")
                        .value());

    struct Edit {
        const char* resulting;
        const char* replacement;
        bool accepted;
    };
    // acceptsCount takes the field's text after the edit and the inserted text: at most two ASCII
    // digits are accepted, a deletion is allowed, and a third digit, a letter, a full-width digit
    // or a minus sign is refused.
    const Edit edits[] = {{"1", "1", true}, {"12", "2", true},  {"123", "3", false}, {"1a", "a", false},
                          {"", "", true},   {"9", "９", false}, {"-", "-", false}};
    for (const auto& e : edits) EXPECT_EQ(mockexam::acceptsCount(e.resulting, e.replacement), e.accepted) << e.resulting;
}

}  // namespace
}  // namespace practicetest
