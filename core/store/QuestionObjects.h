#pragma once
// The deciphered question objects of the bank, in typed form. TestDAO hands out the parsed JSON
// objects; which shape one holds follows from the question type that asked for it (and for
// "ATEST" from the keys present), so a reader checks the keys and then takes the shape.
// Every key is optional: a missing one (or JSON null) stays nothing. Ids and numbers are used in
// their text form.
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"

// The text form of a JSON value: a text as it stands, a number as written; nothing for a missing
// key, null, a list or an object.
std::optional<std::string> textFormOf(const os::Value& v);

// One option.
struct Item {
    std::optional<std::string> Name;  // option letter
    std::optional<std::string> Text;

    static Item fromValue(const os::Value& v);
    // Nothing unless v is a list.
    static std::optional<std::vector<Item>> listFromValue(const os::Value& v);
};

// A question with options.
struct ATest {
    std::optional<std::string> AID, Answer, Explain, ID, ItemNum, SortID, Title;
    std::optional<std::vector<Item>> Items;

    static ATest fromValue(const os::Value& v);
};

// A question without options (free-text answer).
struct JDTest {
    std::optional<std::string> AID, Answer, Explain, ID, SortID, Title;

    static JDTest fromValue(const os::Value& v);
};

// A sub-question of a group sharing one stem; it has options of its own.
struct A3TestItem {
    std::optional<std::string> A3TestID, Answer, Explain, ID, ItemNum, SortID, Title;
    std::optional<std::vector<Item>> Items;

    static A3TestItem fromValue(const os::Value& v);
};

// Questions sharing one stem.
struct A3Test {
    std::optional<std::string> AID, FrontTitle, ID;
    std::optional<std::vector<A3TestItem>> Items;

    static A3Test fromValue(const os::Value& v);
};

// A sub-question of a group sharing one option list.
struct BTestItem {
    std::optional<std::string> BTestID, Answer, Explain, ID, SortID, Title;

    static BTestItem fromValue(const os::Value& v);
};

// Questions sharing one option list ("ChoiseItems", spelt as stored).
struct BTest {
    std::optional<std::string> AID, FrontTitle, ID, ItemNum;
    std::optional<std::vector<Item>> ChoiseItems;
    std::optional<std::vector<BTestItem>> Items;

    static BTest fromValue(const os::Value& v);
};
