#pragma once
// A word of the dictionary: the twelve columns of a row of "english.db" as texts, each absent
// when its column is NULL or missing. Records are made once when the list is read and then shared,
// unchanged, by every list and screen that holds them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct Edictionary {
    using Ptr = std::shared_ptr<const Edictionary>;
    using Field = std::optional<std::string> Edictionary::*;

    std::optional<std::string> wordId;        // "WordId": the word book stores it
    std::optional<std::string> word;          // "Word": the headword
    std::optional<std::string> phonetic;      // "Phonetic"
    std::optional<std::string> explain;       // "Explain" (Chinese)
    std::optional<std::string> similar;       // "Similar"
    std::optional<std::string> example_en;    // "Example_en"; "imgpg1.bmp" and "imgpg2.bmp" mean none
    std::optional<std::string> example_cn;    // "Example_cn"
    std::optional<std::string> grade;         // "Grade": decides the lists
    std::optional<std::string> freq;          // "Freq": 1 marks a frequent word
    std::optional<std::string> orderId;       // "OrderID"
    std::optional<std::string> lastTestTime;  // "LastTestTime"
    std::optional<std::string> testedNum;     // "TestedNum"

    // Each column's name with the field it fills, in the table's order.
    static const std::array<std::pair<const char*, Field>, 12> kColumns;

    // The whole-number readings of grade and freq, as the database wrapper reads integers.
    std::int64_t gradeValue() const;
    std::int64_t freqValue() const;
    // The headword, or the empty text.
    const std::string& headword() const;
    // An English example to show: present, not empty, and not one of the picture names.
    bool hasExample() const;
};
