// The word list builder: what it refuses, the same bytes from the same source, the generated
// benchmark list's spread, and the built "english.db" against what the dictionary needs of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/os/Bundle.h"
#include "platform/os/Database.h"
#include "platform/os/Paths.h"
#include "tools/bankmaker/Dictionary.h"

namespace fs = std::filesystem;
using namespace bankmaker;

namespace {

// Reads the whole file in binary so the comparison is exact byte for byte; a file that cannot be
// opened gives an empty string.
std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kHeader =
    "WordId\tWord\tPhonetic\tExplain\tSimilar\tExample_en\tExample_cn\tGrade\tFreq\tOrderID\tLastTestTime\tTestedNum\n";

// One valid twelve-field row: id, word, phonetic "p", explanation "解释", empty Similar and example
// fields, grade, freq, OrderID 1, an empty LastTestTime and TestedNum 0.
std::string line(const std::string& id, const std::string& word, const std::string& grade = "1",
                 const std::string& freq = "0") {
    return id + "\t" + word + "\tp\t解释\t\t\t\t" + grade + "\t" + freq + "\t1\t\t0\n";
}

struct Word {
    std::string id, word, phonetic, explain, exampleEn, exampleCn;
    int grade = 0, freq = 0;
};

// A file that cannot be opened gives an empty list. The callback returns true for each row, so
// every row is read, in the order the select yields them.
std::vector<Word> readAll(const fs::path& path) {
    std::vector<Word> out;
    auto db = os::Database::open(path, os::Database::Mode::ReadOnly);
    if (!db) return out;
    db->each("SELECT * FROM Word", {}, [&](const os::DatabaseRow& r) {
        out.push_back({r.string("WordId"), r.string("Word"), r.string("Phonetic"), r.string("Explain"), r.string("Example_en"),
                       r.string("Example_cn"), static_cast<int>(r.integer("Grade")), static_cast<int>(r.integer("Freq"))});
        return true;
    });
    return out;
}

TEST(DictionaryMakerTest, RefusesBrokenSources) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // a piece of the message
    };
    const Case cases[] = {
        {.name = "empty WordId", .text = kHeader + line("", "cat"), .error = "no WordId"},
        {.name = "repeated WordId", .text = kHeader + line("1", "cat") + line("1", "dog"), .error = "taken"},
        {.name = "empty headword", .text = kHeader + line("1", ""), .error = "no headword"},
        {.name = "Grade with text", .text = kHeader + line("1", "cat", "2a"), .error = "Grade \"2a\""},
        {.name = "Grade with a sign", .text = kHeader + line("1", "cat", "+2"), .error = "Grade"},
        {.name = "empty Grade", .text = kHeader + line("1", "cat", ""), .error = "Grade"},
        {.name = "Freq with a point", .text = kHeader + line("1", "cat", "1", "0.5"), .error = "Freq \"0.5\""},
        {.name = "a field short", .text = kHeader + "1\tcat\n", .error = "line 2: 2 fields"},
        {.name = "a wrong header", .text = "Id\tWord\n", .error = "line 1"},
        {.name = "no header", .text = "", .error = "no header"},
    };
    // One directory serves every case and each case rewrites words.tsv, so an english.db left
    // behind by one case would also fail the next case's check.
    os::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.path() / "words.tsv") << c.text;
        std::string error;
        EXPECT_FALSE(buildDictionary(dir.path() / "words.tsv", dir.path() / "english.db", &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(dir.path() / "english.db")) << "no half-made file";
    }
}

TEST(DictionaryMakerTest, SameSourceSameBytes) {
    os::TempDir dir;
    // A bare "\r\n" line sits between the two rows and must produce no word, so words[1] below is
    // "a lot of", with grade 11 and Freq 1.
    std::ofstream(dir.path() / "words.tsv") << kHeader + line("1", "cat") + "\r\n" + line("2", "a lot of", "11", "1");
    ASSERT_TRUE(buildDictionary(dir.path() / "words.tsv", dir.path() / "a.db"));
    ASSERT_TRUE(buildDictionary(dir.path() / "words.tsv", dir.path() / "b.db"));
    EXPECT_EQ(bytes(dir.path() / "a.db"), bytes(dir.path() / "b.db"));
    std::string header = bytes(dir.path() / "a.db").substr(0, 20);
    // Byte 18 of the SQLite header is the write version: 1 for a rollback journal, 2 for WAL.
    EXPECT_EQ(header[18], 1) << "a rollback journal, not WAL";
    auto words = readAll(dir.path() / "a.db");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1].word, "a lot of");
    auto db = os::Database::open(dir.path() / "a.db", os::Database::Mode::ReadOnly);
    // All twelve Word columns, Grade and Freq included, are declared TEXT.
    auto types = db->query("SELECT count(*) FROM pragma_table_info('Word') WHERE type = 'TEXT'");
    EXPECT_EQ(types->front().integer(size_t{0}), 12);

    // The generator must give the same list for the same size, and that list must pass
    // checkWordList.
    auto a = generateWordList(3000), b = generateWordList(3000);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(checkWordList(a));
}

// What the dictionary needs of a word list, checked on the built one and on a generated one.
void checkSpread(const std::vector<Word>& words) {
    // Study words are grades 1 to 3. About a third of them must have Freq 1, within 0.05, and
    // their first letters together must cover all 26.
    size_t study = 0, frequent = 0, phonetic = 0, chinese = 0, examples = 0, pictures = 0, empty = 0;
    std::map<int, size_t> grades;
    std::set<char> initials;
    bool capitalUnderA = false, phrase = false;
    for (const auto& w : words) {
        ++grades[w.grade];
        if (w.grade >= 1 && w.grade <= 3) {
            ++study;
            frequent += w.freq == 1;
            initials.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(w.word[0]))));
        }
        capitalUnderA |= w.word[0] == 'A';
        phrase |= w.word.find(' ') != std::string::npos;
        phonetic += !w.phonetic.empty();
        // A byte of 0xE4 or above is the lead byte of a three-byte UTF-8 character from U+4000 up,
        // where the common Chinese characters lie; every explanation needs one.
        chinese += std::any_of(w.explain.begin(), w.explain.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0xE4; });
        // imgpg1.bmp or imgpg2.bmp counts as a picture and an empty Example_en counts as empty;
        // any other value counts as an example only when Example_cn is also set.
        if (w.exampleEn == "imgpg1.bmp" || w.exampleEn == "imgpg2.bmp")
            ++pictures;
        else if (w.exampleEn.empty())
            ++empty;
        else
            examples += !w.exampleCn.empty();
    }
    EXPECT_GE(words.size(), 600u);
    EXPECT_EQ(initials.size(), 26u) << "study words for every letter";
    EXPECT_NEAR(static_cast<double>(frequent) / study, 1.0 / 3, 0.05);
    // Categories 11 to 15 need at least 15 words each, and some words must be in no list: grade 0,
    // 4 to 10, or 16 and up.
    for (int g = 11; g <= 15; ++g) EXPECT_GE(grades[g], 15u) << "category " << g;
    size_t others = 0;
    for (auto [g, n] : grades) others += (g == 0 || (g >= 4 && g <= 10) || g >= 16) ? n : 0;
    EXPECT_GT(others, 0u) << "words in no list";
    EXPECT_TRUE(capitalUnderA);
    EXPECT_TRUE(phrase);
    // This is integer arithmetic: with 600 words, more than 570 must have a phonetic.
    EXPECT_GT(phonetic, words.size() * 95 / 100);
    EXPECT_EQ(chinese, words.size());
    EXPECT_GT(examples, words.size() / 2);
    EXPECT_GT(pictures, 0u);
    EXPECT_GT(empty, 0u);
}

TEST(DictionaryMakerTest, TheBuiltWordListHasWhatTheDictionaryNeeds) {
    auto path = os::Bundle::pathForResource("english", "db");
    ASSERT_TRUE(path) << "the build makes english.db in the bundle";
    auto words = readAll(*path);
    {
        SCOPED_TRACE("english.db");
        checkSpread(words);
    }
    // Grade 13 must hold every one of the 31 personal pronoun forms listed below.
    std::set<std::string> pronouns;
    for (const auto& w : words)
        if (w.grade == 13) pronouns.insert(w.word);
    for (const char* p :
         {"I",   "me",  "my",      "mine",      "myself", "you",  "your",    "yours",  "yourself",  "yourselves", "he",
          "him", "his", "himself", "she",       "her",    "hers", "herself", "it",     "its",       "itself",     "we",
          "us",  "our", "ours",    "ourselves", "they",   "them", "their",   "theirs", "themselves"})
        EXPECT_TRUE(pronouns.count(p)) << "the personal pronoun " << p;

    os::TempDir dir;
    // A generated list of 20000 words, written by writeDictionary, must meet the same spread.
    ASSERT_TRUE(writeDictionary(dir.path() / "big.db", generateWordList(20000)));
    SCOPED_TRACE("generated");
    checkSpread(readAll(dir.path() / "big.db"));
}

}  // namespace
