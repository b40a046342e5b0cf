/*
 * Defines the table that pairs each column name with the record field it fills, which the reader
 * walks for every row. Also holds small readers over a record's text fields.
 */
#include "dictionary/Edictionary.h"

#include "platform/os/Database.h"

// Pointer-to-member entries: the reader assigns through word.*field. Columns are looked up by
// name, so this order does not have to match the database table.
const std::array<std::pair<const char*, Edictionary::Field>, 12> Edictionary::kColumns = {{
    {"WordId", &Edictionary::wordId},
    {"Word", &Edictionary::word},
    {"Phonetic", &Edictionary::phonetic},
    {"Explain", &Edictionary::explain},
    {"Similar", &Edictionary::similar},
    {"Example_en", &Edictionary::example_en},
    {"Example_cn", &Edictionary::example_cn},
    {"Grade", &Edictionary::grade},
    {"Freq", &Edictionary::freq},
    {"OrderID", &Edictionary::orderId},
    {"LastTestTime", &Edictionary::lastTestTime},
    {"TestedNum", &Edictionary::testedNum},
}};

std::int64_t Edictionary::gradeValue() const { return os::DatabaseRow::integerOf(grade); }

std::int64_t Edictionary::freqValue() const { return os::DatabaseRow::integerOf(freq); }

const std::string& Edictionary::headword() const {
    static const std::string kNone;
    // A record without a headword gets a reference to one shared static empty text, so the caller
    // can keep the reference it is given.
    return word ? *word : kNone;
}

bool Edictionary::hasExample() const {
    // Each of the two picture file names counts as having no English example.
    return example_en && !example_en->empty() && *example_en != "imgpg1.bmp" && *example_en != "imgpg2.bmp";
}
