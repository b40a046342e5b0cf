#include "core/store/QuestionObjects.h"

namespace {

template <class T>
std::optional<std::vector<T>> listOf(const os::Value& v) {
    if (!v.isArray()) return std::nullopt;
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v.items()) out.push_back(T::fromValue(e));
    return out;
}

}  // namespace

std::optional<std::string> textFormOf(const os::Value& v) {
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

Item Item::fromValue(const os::Value& v) {
    return {textFormOf(v["Name"]), textFormOf(v["Text"])};
}

std::optional<std::vector<Item>> Item::listFromValue(const os::Value& v) {
    return listOf<Item>(v);
}

ATest ATest::fromValue(const os::Value& v) {
    ATest t;
    t.AID = textFormOf(v["AID"]);
    t.Answer = textFormOf(v["Answer"]);
    t.Explain = textFormOf(v["Explain"]);
    t.ID = textFormOf(v["ID"]);
    t.ItemNum = textFormOf(v["ItemNum"]);
    t.SortID = textFormOf(v["SortID"]);
    t.Title = textFormOf(v["Title"]);
    t.Items = listOf<Item>(v["Items"]);
    return t;
}

JDTest JDTest::fromValue(const os::Value& v) {
    JDTest t;
    t.AID = textFormOf(v["AID"]);
    t.Answer = textFormOf(v["Answer"]);
    t.Explain = textFormOf(v["Explain"]);
    t.ID = textFormOf(v["ID"]);
    t.SortID = textFormOf(v["SortID"]);
    t.Title = textFormOf(v["Title"]);
    return t;
}

A3TestItem A3TestItem::fromValue(const os::Value& v) {
    A3TestItem t;
    t.A3TestID = textFormOf(v["A3TestID"]);
    t.Answer = textFormOf(v["Answer"]);
    t.Explain = textFormOf(v["Explain"]);
    t.ID = textFormOf(v["ID"]);
    t.ItemNum = textFormOf(v["ItemNum"]);
    t.SortID = textFormOf(v["SortID"]);
    t.Title = textFormOf(v["Title"]);
    t.Items = listOf<Item>(v["Items"]);
    return t;
}

A3Test A3Test::fromValue(const os::Value& v) {
    A3Test t;
    t.AID = textFormOf(v["AID"]);
    t.FrontTitle = textFormOf(v["FrontTitle"]);
    t.ID = textFormOf(v["ID"]);
    t.Items = listOf<A3TestItem>(v["Items"]);
    return t;
}

BTestItem BTestItem::fromValue(const os::Value& v) {
    BTestItem t;
    t.BTestID = textFormOf(v["BTestID"]);
    t.Answer = textFormOf(v["Answer"]);
    t.Explain = textFormOf(v["Explain"]);
    t.ID = textFormOf(v["ID"]);
    t.SortID = textFormOf(v["SortID"]);
    t.Title = textFormOf(v["Title"]);
    return t;
}

BTest BTest::fromValue(const os::Value& v) {
    BTest t;
    t.AID = textFormOf(v["AID"]);
    t.FrontTitle = textFormOf(v["FrontTitle"]);
    t.ID = textFormOf(v["ID"]);
    t.ItemNum = textFormOf(v["ItemNum"]);
    t.ChoiseItems = listOf<Item>(v["ChoiseItems"]);
    t.Items = listOf<BTestItem>(v["Items"]);
    return t;
}
