/*
 * Checks how TestBuilder turns a paper's sessions into a flat list of question records, either
 * reading each question object from a bank file or taking it inline from the session. install
 * writes the given objects into the bank under their AIDs before each build, and the paper and
 * session helpers shape the input. describe reduces each record to one comparable line, so each
 * case states the exact records expected, in order. A short last test covers where TestPager
 * starts.
 */
#include <algorithm>

#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "tests/core/store/StoreFixture.h"
#include "tests/practice/PracticeFixture.h"

namespace practicetest {
namespace {

// One line per record: type, ids, flags, stem, title, options and answer.
std::string describe(const Questions& q) {
    // Missing fields print as a dash, so a record whose field had the wrong shape still shows up,
    // with that field empty.
    std::string out = q.type.value_or("-") + " " + q.AllTestID.value_or("-") + "/" + q.AllTest_EplID.value_or("-");
    if (q.IsFirst) out += " first";
    if (q.IsFav) out += " fav";
    if (q.FrontTitle) out += " front=" + *q.FrontTitle;
    out += " title=" + q.MainTitle.value_or("-");
    if (q.ChoiceItems) {
        out += " options=";
        // An option without a name prints as a question mark; a record with no option list gets no
        // options field at all.
        for (const auto& item : *q.ChoiceItems) out += item.Name.value_or("?");
    }
    out += " answer=" + q.Answer.value_or("-");
    return out;
}

// A build that returns nothing describes as an empty vector, the same as a build that returns an
// empty list.
std::vector<std::string> describe(const std::optional<TestBuilder::QuestionList>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& q : *list) out.push_back(describe(*q));
    return out;
}

Value options(const std::string& names) {
    Value list = Value::array();
    for (char c : names) list.push_back(Value::object({{"Name", std::string(1, c)}, {"Text", "option"}}));
    return list;
}

// AllTestID comes from AID and AllTest_EplID from ID, which is AID times ten here, so 1 describes
// as 1/10.
Value single(std::int64_t aid, const std::string& answer = "A", const std::string& names = "AB") {
    return Value::object({{"AID", aid},
                          {"ID", aid * 10},
                          {"Title", "Q" + std::to_string(aid)},
                          {"Answer", answer},
                          {"Explain", "E"},
                          {"Items", options(names)}});
}

Value freeText(std::int64_t aid) {
    return Value::object({{"AID", aid}, {"ID", aid * 10}, {"Title", "Q" + std::to_string(aid)}, {"Answer", "text"}});
}

// A group sharing a stem; each sub-question carries the keys given (beyond its title).
Value a3Group(std::int64_t aid, std::vector<Value> items) {
    return Value::object({{"AID", aid}, {"ID", aid}, {"FrontTitle", "stem" + std::to_string(aid)}, {"Items", Value(items)}});
}
// The two switches drop A3TestID or ID from a sub-question, to show which of the two a build needs
// in each kind of session.
Value a3Item(std::int64_t id, bool withA3Id = true, bool withId = true) {
    Value v = Value::object({{"Title", "sub" + std::to_string(id)}, {"Answer", "B"}, {"Items", options("ABC")}});
    if (withA3Id) v.set("A3TestID", 1);
    if (withId) v.set("ID", id);
    return v;
}

// The shared options go under the key ChoiseItems, spelled as it stands, and each sub-question
// names its group through BTestID.
Value bGroup(std::int64_t aid, Value choices, std::vector<std::int64_t> ids) {
    Value items = Value::array();
    for (auto id : ids)
        items.push_back(Value::object({{"BTestID", aid}, {"ID", id}, {"Title", "b" + std::to_string(id)}, {"Answer", "C"}}));
    return Value::object({{"AID", aid},
                          {"ID", aid},
                          {"FrontTitle", "shared" + std::to_string(aid)},
                          {"ChoiseItems", std::move(choices)},
                          {"Items", items}});
}

// kKeys gives each known type its id-list key and its favourites key. An unknown type still gets
// its ids under ATestid, but never gets favourites.
Value session(const std::string& type, const std::string& ids, Value favourites = Value()) {
    static const std::map<std::string, std::pair<std::string, std::string>> kKeys = {
        {"ATEST", {"ATestid", "ATest"}},    {"A3TEST", {"A3Testid", "A3Test"}}, {"BTEST", {"BTestid", "BTest"}},
        {"XTEST", {"XTestid", "XTest"}},    {"PDTEST", {"PDTestid", "PDTest"}}, {"JDTEST", {"JDTestid", "JDTest"}},
        {"TKTEST", {"TKTestid", "TKTest"}},
    };
    // StyleID is stored as the number 3, and the records carry it as the string "3".
    Value s = Value::object({{"Type", type}, {"Style", type + " style"}, {"StyleID", 3}, {"Description", "about " + type}});
    auto keys = kKeys.find(type);
    std::string idKey = keys == kKeys.end() ? "ATestid" : keys->second.first;
    s.set(idKey, ids);
    if (!favourites.isNone() && keys != kKeys.end()) s.set(keys->second.second, std::move(favourites));
    return s;
}

Value paper(std::vector<Value> sessions) { return Value::object({{"ID", 1}, {"Name", "test"}, {"Sessions", Value(sessions)}}); }

class BuilderTest : public PracticeTest {
protected:
    // A bank holding the objects, one row each under the given AID, in this order.
    void install(const std::vector<std::pair<std::int64_t, Value>>& rows) {
        std::vector<bankmaker::QuestionRow> bankRows;
        // Each object is serialized and sealed into one row under its AID; the row order here is
        // the bank's order.
        for (const auto& [aid, object] : rows) bankRows.push_back(storetest::row(aid, storetest::seal(object.toJson())));
        std::string error;
        // Because ASSERT only leaves this helper, a failed write would still let the calling test
        // go on.
        ASSERT_TRUE(bankmaker::writeBank(bankPath(), storetest::bankOf(bankRows), &error)) << error;
    }
};

TEST_F(BuilderTest, BuildsEveryTypeAndShape) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, Value>> rows;
        Value paper;
        std::vector<std::string> records;
    };
    // The first record of each session is marked first. Favourites mark every record built from a
    // listed id.
    const Case cases[] = {
        {.name = "three singles, then two free-text questions",
         .rows = {{1, single(1)}, {2, single(2)}, {3, single(3)}, {4, freeText(4)}, {5, freeText(5)}},
         .paper = paper({session("ATEST", "1,2,3"), session("JDTEST", "4,5")}),
         .records = {"ATEST 1/10 first title=Q1 options=AB answer=A", "ATEST 2/20 title=Q2 options=AB answer=A",
                     "ATEST 3/30 title=Q3 options=AB answer=A", "JDTEST 4/40 first title=Q4 answer=text",
                     "JDTEST 5/50 title=Q5 answer=text"}},
        {.name = "a group sharing a stem: one record per sub-question with A3TestID",
         .rows = {{7, a3Group(7, {a3Item(71), a3Item(72, false), a3Item(73), a3Item(74)})}},
         .paper = paper({session("A3TEST", "7", "7")}),
         .records = {"A3TEST 7/71 first fav front=stem7 title=sub71 options=ABC answer=B",
                     "A3TEST 7/73 fav front=stem7 title=sub73 options=ABC answer=B",
                     "A3TEST 7/74 fav front=stem7 title=sub74 options=ABC answer=B"}},
        {.name = "a group sharing options",
         .rows = {{8, bGroup(8, options("ABCDE"), {81, 82})}},
         .paper = paper({session("BTEST", "8")}),
         .records = {"BTEST 8/81 first front=shared8 title=b81 options=ABCDE answer=C",
                     "BTEST 8/82 front=shared8 title=b82 options=ABCDE answer=C"}},
        {.name = "a group with an empty option list keeps its id and stem",
         .rows = {{9, bGroup(9, Value::array(), {91})}},
         .paper = paper({session("BTEST", "9", "9")}),
         .records = {"BTEST 9/91 first fav front=shared9 title=b91 options= answer=C"}},
        {.name = "mixed ATEST: single, option group, stem group counted by ID, unknown object skipped",
         .rows = {{1, single(1)},
                  {6, Value::object({{"AID", 6}, {"Title", "neither"}})},
                  {7, a3Group(7, {a3Item(71, false, true), a3Item(72, true, false)})},
                  {8, bGroup(8, options("AB"), {81})}},
         .paper = paper({session("ATEST", "1,6,7,8")}),
         .records = {"ATEST 1/10 first title=Q1 options=AB answer=A", "ATEST 7/71 front=stem7 title=sub71 options=ABC answer=B",
                     "ATEST 8/81 front=shared8 title=b81 options=AB answer=C"}},
        {.name = "multiple-answer, true-or-false and fill-in questions",
         .rows = {{1, single(1, "AC", "ABCD")}, {2, single(2, "B", "AB")}, {3, freeText(3)}},
         .paper = paper({session("XTEST", "1"), session("PDTEST", "2"), session("TKTEST", "3")}),
         .records = {"XTEST 1/10 first title=Q1 options=ABCD answer=AC", "PDTEST 2/20 first title=Q2 options=AB answer=B",
                     "TKTEST 3/30 first title=Q3 answer=text"}},
        {.name = "a session of another type adds nothing, the others are built",
         .rows = {{1, single(1)}, {2, single(2)}},
         .paper = paper({session("ATEST", "1"), session("atest", "2"), session("YTEST", "2"), session("ATEST", "2")}),
         .records = {"ATEST 1/10 first title=Q1 options=AB answer=A", "ATEST 2/20 first title=Q2 options=AB answer=A"}},
        {.name = "records come in the bank's order, not the list's",
         .rows = {{10, single(10)}, {20, single(20)}, {30, single(30)}},
         .paper = paper({session("ATEST", "30,10,20")}),
         .records = {"ATEST 10/100 first title=Q10 options=AB answer=A", "ATEST 20/200 title=Q20 options=AB answer=A",
                     "ATEST 30/300 title=Q30 options=AB answer=A"}},
        {.name = "favourites are members of the comma list, not substrings",
         .rows = {{5, single(5)}, {23, single(23)}, {1234, single(1234)}},
         .paper = paper({session("ATEST", "5,23", "1234"), session("ATEST", "5,23", "23,5"),
                         session("ATEST", "1234", Value(1234)), session("ATEST", "5", " 5 ,x"),
                         session("ATEST", "5", Value::null())}),
         .records = {"ATEST 5/50 first title=Q5 options=AB answer=A", "ATEST 23/230 title=Q23 options=AB answer=A",
                     "ATEST 5/50 first fav title=Q5 options=AB answer=A", "ATEST 23/230 fav title=Q23 options=AB answer=A",
                     "ATEST 1234/12340 first fav title=Q1234 options=AB answer=A",
                     "ATEST 5/50 first fav title=Q5 options=AB answer=A", "ATEST 5/50 first title=Q5 options=AB answer=A"}},
        {.name = "sessions that are no object, have a bad id token or no ids add nothing",
         .rows = {{1, single(1)}, {2, single(2)}},
         .paper = paper({Value("ATEST"), Value::array({session("ATEST", "1")}), session("ATEST", "1,x"), session("ATEST", ""),
                         Value::object({{"Type", "ATEST"}}), session("ATEST", "2")}),
         .records = {"ATEST 2/20 first title=Q2 options=AB answer=A"}},
        {.name = "wrong-shaped fields are empty; elements that are no object are skipped",
         .rows = {{1, Value::object({{"AID", 1},
                                     {"ID", Value::array()},
                                     {"Title", Value::object({{"x", 1}})},
                                     {"Answer", "A"},
                                     {"Items", "AB"}})},
                  {7, a3Group(7, {Value("sub"), Value::array(), a3Item(71)})},
                  {3, Value::array({single(3)})}},
         .paper = paper({session("ATEST", "1"), session("A3TEST", "7"), session("XTEST", "3")}),
         .records = {"ATEST 1/- first title=- answer=A", "A3TEST 7/71 first front=stem7 title=sub71 options=ABC answer=B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.rows);
        // Each case installs its own rows first, replacing the bank built by the previous case.
        EXPECT_EQ(describe(TestBuilder::changeJSonToTestArrayByDB(c.paper)), c.records);
    }
}

TEST_F(BuilderTest, RecordsTakeTheSessionsStyleAndStartUnanswered) {
    install({{1, single(1)}});
    auto list = TestBuilder::changeJSonToTestArrayByDB(paper({session("ATEST", "1")}));
    ASSERT_TRUE(list && list->size() == 1);
    const Questions& q = *list->front();
    EXPECT_EQ(q.style, "ATEST style");
    EXPECT_EQ(q.styleID, "3");
    EXPECT_EQ(q.Style_Explain, "about ATEST");
    EXPECT_EQ(q.Explain, "E");
    EXPECT_EQ(q.state, Questions::kNotAnswered);
    EXPECT_FALSE(q.reply);
    ASSERT_TRUE(q.ChoiceItems && q.ChoiceItems->size() == 2);
    EXPECT_EQ((*q.ChoiceItems)[1].Text, "option");
}

// No result comes back unless the paper is an object with a Sessions array. A paper with no
// sessions, a missing bank file or a missing saveAppName default gives an empty list instead.
TEST_F(BuilderTest, NothingWithoutSessionsAndAnEmptyRunWithoutBank) {
    install({{1, single(1)}});
    EXPECT_FALSE(TestBuilder::changeJSonToTestArrayByDB(Value()));
    EXPECT_FALSE(TestBuilder::changeJSonToTestArrayByDB(Value::null()));
    EXPECT_FALSE(TestBuilder::changeJSonToTestArrayByDB(Value::object({{"Name", "x"}})));
    EXPECT_FALSE(TestBuilder::changeJSonToTestArrayByDB(Value::object({{"Sessions", Value::null()}})));
    EXPECT_FALSE(TestBuilder::changeJSonToTestArrayByDB(Value::object({{"Sessions", "ATEST"}})));
    EXPECT_FALSE(TestBuilder::changeJSonToTestArrayByDB(Value::array({paper({})})));
    auto empty = TestBuilder::changeJSonToTestArrayByDB(paper({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    fs::remove(bankPath());
    auto noBank = TestBuilder::changeJSonToTestArrayByDB(paper({session("ATEST", "1")}));
    ASSERT_TRUE(noBank);
    EXPECT_TRUE(noBank->empty());
    // Without the saveAppName default, the build also comes back empty, even though the bank file
    // is present again.
    os::UserDefaults::standardUserDefaults().removeObjectForKey("saveAppName");
    auto noSubject = TestBuilder::changeJSonToTestArrayByDB(paper({session("ATEST", "1")}));
    ASSERT_TRUE(noSubject);
    EXPECT_TRUE(noSubject->empty());
}

// Inline sessions take their objects from the type's plural key, such as ATests, and build them as
// the bank would, groups and favourites included. A null or non-list value there adds nothing.
TEST_F(BuilderTest, InlineObjectsAreBuiltAlike) {
    Value s1 = session("ATEST", "");
    s1.set("ATests", Value::array({single(1), bGroup(8, options("AB"), {81})}));
    Value s2 = session("JDTEST", "");
    s2.set("JDTests", Value::null());
    Value s3 = session("PDTEST", "", "2");
    s3.set("PDTests", Value::array({single(2)}));
    Value s4 = session("XTEST", "");
    s4.set("XTests", "not a list");
    EXPECT_EQ(describe(TestBuilder::changeJSonToTestArray(paper({s1, s2, s3, s4}))),
              (std::vector<std::string>{"ATEST 1/10 first title=Q1 options=AB answer=A",
                                        "ATEST 8/81 front=shared8 title=b81 options=AB answer=C",
                                        "PDTEST 2/20 first fav title=Q2 options=AB answer=A"}));
    // A Sessions value that is an object rather than an array gives no result, as does a null
    // paper.
    EXPECT_FALSE(TestBuilder::changeJSonToTestArray(Value::object({{"Sessions", Value::object()}})));
    EXPECT_FALSE(TestBuilder::changeJSonToTestArray(Value::null()));
}

TEST_F(BuilderTest, SampleChapterTestFromTheServer) {
    // A chapter test as the reference server describes it, built from the sample bank.
    startServer();
    installSampleBank();
    // The reply's Body is taken as the paper, and the expected AllTestIDs fix both which questions
    // the sample bank supplies and their order.
    auto reply = os::HttpClient::shared().perform(
        os::HttpRequest::get(ServerApi::apiUrl("1.0/json/exam/%@/Chapter/Test/%@", {"quenlowcore", "203"})));
    auto json = Value::parseJson(reply.body);
    ASSERT_TRUE(json);
    auto list = TestBuilder::changeJSonToTestArrayByDB((*json)["Body"]);
    ASSERT_TRUE(list);
    std::vector<std::string> ids;
    for (const auto& q : *list) ids.push_back(q->AllTestID.value_or("-"));
    EXPECT_EQ(ids, (std::vector<std::string>{"25", "26", "27", "28", "65", "66"}));
}

// A pager starts on the first question, or on none when it has no questions, and has no loaded
// question yet.
TEST(TestPagerTest, StartsAtTheFirstQuestion) {
    TestPager none;
    EXPECT_TRUE(none.testArray.empty());
    EXPECT_FALSE(none.currentTest);
    TestPager empty(std::vector<Questions::Ptr>{});
    EXPECT_FALSE(empty.currentTest);
    auto a = Questions::make(), b = Questions::make();
    TestPager two(std::vector<Questions::Ptr>{a, b});
    EXPECT_EQ(two.testArray.size(), 2u);
    EXPECT_EQ(two.currentTest, a);
    EXPECT_FALSE(two.currentLoadTest);
}

}  // namespace
}  // namespace practicetest
