#pragma once
// The deciphered question objects of the bank, in typed form. TestDAO hands out the parsed JSON
// objects; which shape one holds follows from the question type that asked for it (and for
// "ATEST" from the keys present), so a reader checks the keys and then takes the shape.
// Every key is optional: a missing one (or JSON null) stays nothing. Ids and numbers are used in
// their text form.
//
// Each shape lists its keys once, in fields(); readShape reads any shape from that table.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/os/Value.h"

// The text form of a JSON value: a text as it stands, a number as written; nothing for a missing
// key, null, a list or an object.
std::optional<std::string> textFormOf(const os::Value& v);

// One key of a shape and the member it fills: a text, or a list of another shape.
template <class Shape, class Member>
struct ShapeField {
    const char* key;
    Member Shape::*member;
};
// Spelt out for compilers without deduction for aggregates (clang 14, which builds the fuzzers).
template <class Shape, class Member>
ShapeField(const char*, Member Shape::*) -> ShapeField<Shape, Member>;

// Every field of Shape::fields() read from v; a v that is no object leaves them all nothing.
template <class Shape>
Shape readShape(const os::Value& v);

// Nothing unless v is a list.
template <class Shape>
std::optional<std::vector<Shape>> readShapeList(const os::Value& v) {
    if (!v.isArray()) return std::nullopt;
    std::vector<Shape> out;
    out.reserve(v.size());
    for (const auto& e : v.items()) out.push_back(readShape<Shape>(e));
    return out;
}

namespace shapedetail {
inline void read(const os::Value& v, std::optional<std::string>& text) { text = textFormOf(v); }
template <class Element>
void read(const os::Value& v, std::optional<std::vector<Element>>& list) {
    list = readShapeList<Element>(v);
}
}  // namespace shapedetail

template <class Shape>
Shape readShape(const os::Value& v) {
    Shape shape;
    std::apply([&](const auto&... field) { (shapedetail::read(v[field.key], shape.*(field.member)), ...); }, Shape::fields());
    return shape;
}

// One option.
struct Item {
    std::optional<std::string> Name;  // option letter
    std::optional<std::string> Text;

    static constexpr auto fields() { return std::tuple{ShapeField{"Name", &Item::Name}, ShapeField{"Text", &Item::Text}}; }
    static Item fromValue(const os::Value& v) { return readShape<Item>(v); }
    static std::optional<std::vector<Item>> listFromValue(const os::Value& v) { return readShapeList<Item>(v); }
};

// A question with options.
struct ATest {
    std::optional<std::string> AID, Answer, Explain, ID, ItemNum, SortID, Title;
    std::optional<std::vector<Item>> Items;

    static constexpr auto fields() {
        return std::tuple{ShapeField{"AID", &ATest::AID},         ShapeField{"Answer", &ATest::Answer},
                          ShapeField{"Explain", &ATest::Explain}, ShapeField{"ID", &ATest::ID},
                          ShapeField{"ItemNum", &ATest::ItemNum}, ShapeField{"SortID", &ATest::SortID},
                          ShapeField{"Title", &ATest::Title},     ShapeField{"Items", &ATest::Items}};
    }
    static ATest fromValue(const os::Value& v) { return readShape<ATest>(v); }
};

// A question without options (free-text answer).
struct JDTest {
    std::optional<std::string> AID, Answer, Explain, ID, SortID, Title;

    static constexpr auto fields() {
        return std::tuple{ShapeField{"AID", &JDTest::AID},         ShapeField{"Answer", &JDTest::Answer},
                          ShapeField{"Explain", &JDTest::Explain}, ShapeField{"ID", &JDTest::ID},
                          ShapeField{"SortID", &JDTest::SortID},   ShapeField{"Title", &JDTest::Title}};
    }
    static JDTest fromValue(const os::Value& v) { return readShape<JDTest>(v); }
};

// A sub-question of a group sharing one stem; it has options of its own.
struct A3TestItem {
    std::optional<std::string> A3TestID, Answer, Explain, ID, ItemNum, SortID, Title;
    std::optional<std::vector<Item>> Items;

    static constexpr auto fields() {
        return std::tuple{ShapeField{"A3TestID", &A3TestItem::A3TestID}, ShapeField{"Answer", &A3TestItem::Answer},
                          ShapeField{"Explain", &A3TestItem::Explain},   ShapeField{"ID", &A3TestItem::ID},
                          ShapeField{"ItemNum", &A3TestItem::ItemNum},   ShapeField{"SortID", &A3TestItem::SortID},
                          ShapeField{"Title", &A3TestItem::Title},       ShapeField{"Items", &A3TestItem::Items}};
    }
    static A3TestItem fromValue(const os::Value& v) { return readShape<A3TestItem>(v); }
};

// Questions sharing one stem.
struct A3Test {
    std::optional<std::string> AID, FrontTitle, ID;
    std::optional<std::vector<A3TestItem>> Items;

    static constexpr auto fields() {
        return std::tuple{ShapeField{"AID", &A3Test::AID}, ShapeField{"FrontTitle", &A3Test::FrontTitle},
                          ShapeField{"ID", &A3Test::ID}, ShapeField{"Items", &A3Test::Items}};
    }
    static A3Test fromValue(const os::Value& v) { return readShape<A3Test>(v); }
};

// A sub-question of a group sharing one option list.
struct BTestItem {
    std::optional<std::string> BTestID, Answer, Explain, ID, SortID, Title;

    static constexpr auto fields() {
        return std::tuple{ShapeField{"BTestID", &BTestItem::BTestID}, ShapeField{"Answer", &BTestItem::Answer},
                          ShapeField{"Explain", &BTestItem::Explain}, ShapeField{"ID", &BTestItem::ID},
                          ShapeField{"SortID", &BTestItem::SortID},   ShapeField{"Title", &BTestItem::Title}};
    }
    static BTestItem fromValue(const os::Value& v) { return readShape<BTestItem>(v); }
};

// Questions sharing one option list ("ChoiseItems", spelt as stored).
struct BTest {
    std::optional<std::string> AID, FrontTitle, ID, ItemNum;
    std::optional<std::vector<Item>> ChoiseItems;
    std::optional<std::vector<BTestItem>> Items;

    static constexpr auto fields() {
        return std::tuple{ShapeField{"AID", &BTest::AID},
                          ShapeField{"FrontTitle", &BTest::FrontTitle},
                          ShapeField{"ID", &BTest::ID},
                          ShapeField{"ItemNum", &BTest::ItemNum},
                          ShapeField{"ChoiseItems", &BTest::ChoiseItems},
                          ShapeField{"Items", &BTest::Items}};
    }
    static BTest fromValue(const os::Value& v) { return readShape<BTest>(v); }
};
