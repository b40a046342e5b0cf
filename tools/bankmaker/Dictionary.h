#pragma once
// The dictionary's word list, "english.db": one table Word of twelve TEXT columns, built from a
// UTF-8 table of our own (resources/english.tsv) or generated for the benchmark. The source has
// the column names on its first line and one word a line below, its fields split by tabs. Every
// value is stored as text, in the order of the source; the same source gives the same bytes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bankmaker {

inline constexpr std::array<const char*, 12> kWordColumns = {"WordId",  "Word",       "Phonetic",     "Explain",
                                                             "Similar", "Example_en", "Example_cn",   "Grade",
                                                             "Freq",    "OrderID",    "LastTestTime", "TestedNum"};
enum WordColumn : size_t {
    kWordId,
    kWord,
    kPhonetic,
    kExplain,
    kSimilar,
    kExampleEn,
    kExampleCn,
    kGrade,
    kFreq,
    kOrderId,
    kLastTestTime,
    kTestedNum
};

using WordRow = std::array<std::string, kWordColumns.size()>;

// The rows of a source table; nothing (with error naming the line) when a line has another
// number of fields or the header is not the column names.
std::optional<std::vector<WordRow>> parseWordList(std::string_view text, std::string* error = nullptr);

// Nothing wrong with the rows: every WordId present and once only, every headword present,
// Grade and Freq whole numbers (decimal digits). False with error naming the first fault.
bool checkWordList(const std::vector<WordRow>& rows, std::string* error = nullptr);

// Writes the rows (checked first) as the table Word; replaces any file at path.
bool writeDictionary(const std::filesystem::path& path, const std::vector<WordRow>& rows, std::string* error = nullptr);

// The source table at source made into the database at path.
bool buildDictionary(const std::filesystem::path& source, const std::filesystem::path& path, std::string* error = nullptr);

// count made-up words with the spread of our list (grades and categories, a third of the study
// words frequent, examples, pictures and empty ones, capitals and phrases); the same seed gives
// the same rows.
std::vector<WordRow> generateWordList(size_t count, std::uint32_t seed = 20130806);

}  // namespace bankmaker
