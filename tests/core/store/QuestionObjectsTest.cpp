/*
 * Checks how the question shapes read parsed JSON. textFormOf turns strings and numbers into text
 * and anything else into nothing, and each shape's fromValue fills optional members from its keys.
 * A compile-time walk over each shape's fields() table confirms every listed key lands in its own
 * member. Chapter tree nodes and the shared Questions record are checked too.
 */
#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "core/store/ChapterDAO.h"
#include "core/store/QuestionObjects.h"
#include "core/store/Questions.h"
#include "platform/os/Value.h"

namespace {

using os::Value;

// value() takes it as given that the literal parses; a bad literal stops the test there.
Value json(const char* text) { return Value::parseJson(text).value(); }

TEST(QuestionObjectsTest, IdsAndTextsTakeTheirTextForm) {
    // Numbers keep their JSON text form, so 12 gives "12" and 12.5 gives "12.5"; null, arrays,
    // objects and missing keys give nothing.
    auto v = json(R"({"s":"007","i":12,"r":12.5,"n":null,"a":[1],"o":{}})");
    EXPECT_EQ(textFormOf(v["s"]), "007");
    EXPECT_EQ(textFormOf(v["i"]), "12");
    EXPECT_EQ(textFormOf(v["r"]), "12.5");
    for (const char* k : {"n", "a", "o", "missing"}) EXPECT_EQ(textFormOf(v[k]), std::nullopt) << k;
}

TEST(QuestionObjectsTest, ShapesReadTheirKeysAndLeaveMissingOnesEmpty) {
    // Numeric values such as ItemNum 2 and an item's Text 3 read back as text, because the shapes
    // hold their fields as strings.
    auto a = ATest::fromValue(json(
        R"({"AID":5,"ID":"5","Title":"t","Answer":"AC","Explain":"e","ItemNum":2,"SortID":1,
            "Items":[{"Name":"A","Text":"x"},{"Name":"C","Text":3}]})"));
    EXPECT_EQ(a.AID, "5");
    EXPECT_EQ(a.Answer, "AC");
    EXPECT_EQ(a.ItemNum, "2");
    ASSERT_TRUE(a.Items);
    ASSERT_EQ(a.Items->size(), 2u);
    EXPECT_EQ((*a.Items)[1].Name, "C");
    EXPECT_EQ((*a.Items)[1].Text, "3");

    // Missing keys leave members nullopt, not empty strings or empty lists.
    auto bare = ATest::fromValue(json(R"({"AID":6})"));
    EXPECT_EQ(bare.Title, std::nullopt);
    EXPECT_EQ(bare.Items, std::nullopt);

    auto jd = JDTest::fromValue(json(R"({"AID":9,"Answer":"free text","Items":[{"Name":"A"}]})"));
    EXPECT_EQ(jd.Answer, "free text");

    auto a3 = A3Test::fromValue(json(
        R"({"AID":30,"FrontTitle":"stem","Items":[{"A3TestID":30,"ID":3001,"Title":"q1","Items":[{"Name":"A","Text":"a"}]},
                                                  {"ID":3002,"Title":"q2"}]})"));
    EXPECT_EQ(a3.FrontTitle, "stem");
    ASSERT_TRUE(a3.Items);
    ASSERT_EQ(a3.Items->size(), 2u);
    EXPECT_EQ((*a3.Items)[0].A3TestID, "30");
    EXPECT_EQ((*a3.Items)[0].Items->front().Text, "a");
    // The second element has no A3TestID key, so the member stays nothing.
    EXPECT_EQ((*a3.Items)[1].A3TestID, std::nullopt);  // the builder skips such elements

    auto b = BTest::fromValue(json(
        R"({"AID":40,"FrontTitle":"f","ChoiseItems":[{"Name":"A","Text":"a"},{"Name":"B","Text":"b"}],
            "Items":[{"BTestID":40,"ID":4001,"Answer":"B"}]})"));
    ASSERT_TRUE(b.ChoiseItems);
    EXPECT_EQ(b.ChoiseItems->size(), 2u);
    EXPECT_EQ(b.Items->front().BTestID, "40");
    EXPECT_EQ(b.Items->front().ID, "4001");
    // A null list reads as nothing, not as an empty list.
    EXPECT_EQ(BTest::fromValue(json(R"({"ChoiseItems":null})")).ChoiseItems, std::nullopt);
}

// Every key of a shape's table fills its own member: an object whose texts name their keys reads
// back with each text member holding its key and each list member its one element.
template <class Shape>
void expectEveryKeyInItsMember(const char* shapeName) {
    SCOPED_TRACE(shapeName);
    // The first pass builds one object from the shape's table. Each text member's key maps to the
    // key's own name, and each list member's key maps to a one-element array. The set fails the
    // test if fields() lists a key twice.
    Value v = Value::object();
    std::set<std::string> keys;
    std::apply(
        [&](const auto&... field) {
            auto put = [&](const auto& f) {
                EXPECT_TRUE(keys.insert(f.key).second) << "listed twice: " << f.key;
                using Member = std::remove_reference_t<decltype(std::declval<Shape&>().*(f.member))>;
                if constexpr (std::is_same_v<Member, std::optional<std::string>>)
                    v.set(f.key, f.key);
                else
                    v.set(f.key, Value::array({Value::object()}));
            };
            (put(field), ...);
        },
        Shape::fields());
    // The second pass reads the object back. Every member must be set, text members to their own
    // key and lists to one element, so a key wired to the wrong member shows as a mismatch.
    const Shape shape = Shape::fromValue(v);
    std::apply(
        [&](const auto&... field) {
            auto check = [&](const auto& f) {
                const auto& member = shape.*(f.member);
                ASSERT_TRUE(member) << f.key;
                if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::optional<std::string>>)
                    EXPECT_EQ(*member, f.key);
                else
                    EXPECT_EQ(member->size(), 1u) << f.key;
            };
            (check(field), ...);
        },
        Shape::fields());
}

TEST(QuestionObjectsTest, EveryShapeReadsEachKeyOfItsTable) {
    expectEveryKeyInItsMember<Item>("Item");
    expectEveryKeyInItsMember<ATest>("ATest");
    expectEveryKeyInItsMember<JDTest>("JDTest");
    expectEveryKeyInItsMember<A3TestItem>("A3TestItem");
    expectEveryKeyInItsMember<A3Test>("A3Test");
    expectEveryKeyInItsMember<BTestItem>("BTestItem");
    expectEveryKeyInItsMember<BTest>("BTest");
    // Not an object: every member stays nothing.
    for (const char* text : {"null", "[1,2]", "\"AID\"", "7"}) {
        auto a = ATest::fromValue(json(text));
        EXPECT_FALSE(a.AID || a.Title || a.Items) << text;
    }
}

TEST(QuestionObjectsTest, ChapterTreeLeavesAndTotals) {
    // Total "7" given as a string still reads as the number 7, and ID 2 given as a number reads as
    // "2". A node is a leaf when Childs is missing, null or empty.
    auto nodes = ChapterTreeNode::listFromValue(json(
        R"([{"ID":1,"Name":"one","Total":"7","Childs":[{"ID":11,"Name":"a","Total":3},
                                                        {"ID":12,"Name":"b","Total":4,"Childs":null}]},
            {"ID":"2","Name":"two","Total":0,"Childs":[]}])"));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].Total, 7);
    EXPECT_FALSE(nodes[0].isLeaf());
    ASSERT_EQ(nodes[0].Childs.size(), 2u);
    EXPECT_EQ(nodes[0].Childs[1].ID, "12");
    EXPECT_TRUE(nodes[0].Childs[0].isLeaf());  // no Childs
    EXPECT_TRUE(nodes[0].Childs[1].isLeaf());  // null
    EXPECT_TRUE(nodes[1].isLeaf());            // empty
    EXPECT_EQ(nodes[1].ID, "2");
    // A none Value gives an empty list.
    EXPECT_TRUE(ChapterTreeNode::listFromValue(Value()).empty());
}

TEST(QuestionsTest, NewRecordIsUnansweredAndSharedByReference) {
    // A new record starts with no reply and both flags false. Ptr copies share one record, so
    // changes made through q show through card.
    auto q = Questions::make();
    EXPECT_EQ(q->state, Questions::kNotAnswered);
    EXPECT_EQ(q->reply, std::nullopt);
    EXPECT_FALSE(q->IsFav);
    EXPECT_FALSE(q->IsFirst);

    Questions::Ptr card = q;  // the answer card holds the pager's record
    q->reply = "B";
    q->state = Questions::kWrong;
    q->IsFav = true;
    EXPECT_EQ(card->reply, "B");
    EXPECT_EQ(card->state, 3);
    EXPECT_TRUE(card->IsFav);
}

}  // namespace
