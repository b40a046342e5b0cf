/*
 * Turns a tab-separated word list into a dictionary database with one Word table whose TEXT
 * columns follow kWordColumns in order, and can also invent such a list from a seed.
 * buildDictionary reads the source file whole, and parseWordList splits it into rows after
 * checking the header. writeDictionary then runs checkWordList before building the table through
 * writeDatabase, so no file replaces the target unless every row passes. Errors come back as text
 * naming the line or word at fault, prefixed with the source file's name.
 */
#include "tools/bankmaker/Dictionary.h"

#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "tools/bankmaker/DatabaseFile.h"

namespace fs = std::filesystem;

namespace bankmaker {

namespace {

// True only for one or more ASCII digits, with no sign, space or decimal point: "007" passes,
// while "-1" and "" fail.
bool wholeNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Every tab ends a field, so n tabs give n+1 fields and empty fields are kept: a, tab, tab, b
// gives a, an empty field, and b.
std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        fields.emplace_back(line.substr(start, tab - start));
    fields.emplace_back(line.substr(start));
    return fields;
}

}  // namespace

std::optional<std::vector<WordRow>> parseWordList(std::string_view text, std::string* error) {
    std::vector<WordRow> rows;
    size_t lineNo = 0;
    bool header = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; text then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank lines are counted too, so reported line numbers match the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto fields = splitTabs(line);
        std::string where = "line " + std::to_string(lineNo) + ": ";
        // The field count is checked before the header test, so a short header reports its count
        // first.
        if (fields.size() != kWordColumns.size()) {
            failWith(error, where + std::to_string(fields.size()) + " fields, not " + std::to_string(kWordColumns.size()));
            return std::nullopt;
        }
        if (header) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (fields[i] != kWordColumns[i]) {
                    failWith(error, where + "the header must name the columns " + kWordColumns[0] + " … " +
                                        kWordColumns.back() + " in order");
                    return std::nullopt;
                }
            header = false;
            continue;
        }
        WordRow row;
        for (size_t i = 0; i < fields.size(); ++i) row[i] = std::move(fields[i]);
        rows.push_back(std::move(row));
    }
    // Empty or all-blank text has no header and fails, while a header alone yields an empty, valid
    // list.
    if (header) {
        failWith(error, "no header line");
        return std::nullopt;
    }
    return rows;
}

bool checkWordList(const std::vector<WordRow>& rows, std::string* error) {
    std::set<std::string> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        const WordRow& r = rows[i];
        std::string where = "word " + std::to_string(i + 1) + " (" + r[kWordId] + "): ";
        // Checks stop at the first bad word, whose number is 1-based among data rows rather than a
        // file line.
        if (r[kWordId].empty()) return failWith(error, where + "no WordId");
        if (!ids.insert(r[kWordId]).second) return failWith(error, where + "the WordId is taken");
        if (r[kWord].empty()) return failWith(error, where + "no headword");
        if (!wholeNumber(r[kGrade])) return failWith(error, where + "Grade \"" + r[kGrade] + "\" is no whole number");
        if (!wholeNumber(r[kFreq])) return failWith(error, where + "Freq \"" + r[kFreq] + "\" is no whole number");
    }
    return true;
}

bool writeDictionary(const fs::path& path, const std::vector<WordRow>& rows, std::string* error) {
    if (!checkWordList(rows, error)) return false;
    // For columns A and B the statements come out as CREATE TABLE Word (A TEXT, B TEXT) and INSERT
    // INTO Word VALUES (?, ?), with each row's fields bound in column order.
    std::string create = "CREATE TABLE Word (", insert = "INSERT INTO Word VALUES (";
    for (size_t i = 0; i < kWordColumns.size(); ++i) {
        create += std::string(i ? ", " : "") + kWordColumns[i] + " TEXT";
        insert += i ? ", ?" : "?";
    }
    create += ")";
    insert += ")";
    return writeDatabase(path, error, [&](os::Database& d) {
        if (!run(d, create.c_str())) return false;
        for (const auto& r : rows) {
            os::Database::Params values(r.begin(), r.end());
            if (!run(d, insert.c_str(), values)) return false;
        }
        return true;
    });
}

bool buildDictionary(const fs::path& source, const fs::path& path, std::string* error) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return failWith(error, "cannot read " + source.string());
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string why;
    auto rows = parseWordList(text, &why);
    if (!rows) return failWith(error, source.filename().string() + ", " + why);
    if (!writeDictionary(path, *rows, &why)) return failWith(error, source.filename().string() + ", " + why);
    return true;
}

std::vector<WordRow> generateWordList(size_t count, std::uint32_t seed) {
    // std::mt19937's numbers are the same everywhere; the distributions of <random> are not, so
    // every choice below is taken from its raw numbers.
    std::mt19937 rng(seed);
    // pick(n) gives 0 to n-1 from one raw draw. Rows take varying numbers of draws, so each row
    // depends on all rows before it, yet the same seed gives the same list and a smaller count
    // gives its prefix.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    // The repeated empty strings let some syllables start with a vowel (3 of 34 onsets) or end on
    // one (3 of 13 codas).
    static const char* onsets[] = {"",   "",   "",   "b",  "c",  "d",  "f",  "g",  "h",  "j", "k", "l",
                                   "m",  "n",  "p",  "qu", "r",  "s",  "t",  "v",  "w",  "x", "y", "z",
                                   "br", "cl", "dr", "fl", "gr", "pl", "sh", "st", "th", "tr"};
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ee", "oo", "ou", "y"};
    static const char* codas[] = {"", "", "", "n", "r", "s", "t", "l", "m", "ck", "nd", "st", "ng"};
    static const char* meanings[] = {"书本", "河流", "声音", "方法", "机会", "城市", "习惯", "季节", "问题", "礼物",
                                     "旅程", "花园", "知识", "工具", "颜色", "天气", "故事", "市场", "朋友", "时间"};
    static const char* parts[] = {"n.", "v.", "adj.", "adv."};
    auto syllable = [&] {
        return std::string(onsets[pick(std::size(onsets))]) + vowels[pick(std::size(vowels))] + codas[pick(std::size(codas))];
    };
    auto headword = [&] {
        std::string w;
        // Each headword has one to three syllables.
        for (size_t n = 1 + pick(3); n > 0; --n) w += syllable();
        return w;
    };
    std::vector<WordRow> rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        WordRow r;
        r[kWordId] = std::to_string(100001 + i);
        std::string w = headword();
        if (pick(33) == 0) w += " " + headword();                       // a phrase
        if (pick(20) == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');  // a name
        r[kWord] = w;
        if (pick(100) != 0) r[kPhonetic] = "ˈ" + w;
        r[kExplain] = std::string(parts[pick(std::size(parts))]) + " " + meanings[pick(std::size(meanings))] + "；" +
                      meanings[pick(std::size(meanings))];
        // Out of 100 draws, 0 to 3 name imgpg1.bmp and 4 to 6 name imgpg2.bmp as the English
        // example. Draws 7 to 18 leave both examples empty, and 19 to 99 get an English and a
        // Chinese sentence.
        size_t example = pick(100);
        if (example < 7) {
            r[kExampleEn] = std::string("imgpg") + (example < 4 ? "1" : "2") + ".bmp";
        } else if (example >= 19) {
            r[kExampleEn] = "We talked about the " + w + " after class.";
            r[kExampleCn] = "下课后我们谈论了" + std::string(meanings[pick(std::size(meanings))]) + "。";
        }
        // Per thousand, 780 words get grade 1 to 3, then 44 get 11, 29 get 12, 42 get 13, 54 get
        // 14 and 35 get 15. The last 16 get one of seven other grades.
        size_t spread = pick(1000);
        int grade = spread < 780   ? 1 + static_cast<int>(pick(3))
                    : spread < 824 ? 11
                    : spread < 853 ? 12
                    : spread < 895 ? 13
                    : spread < 949 ? 14
                    : spread < 984 ? 15
                                   : std::array{0, 4, 5, 7, 9, 10, 16}[pick(7)];
        r[kGrade] = std::to_string(grade);
        // About a third of words are marked frequent. WordId starts at 100001 and OrderId at 1,
        // and both rise with the row.
        r[kFreq] = pick(3) == 0 ? "1" : "0";
        r[kOrderId] = std::to_string(i + 1);
        r[kTestedNum] = "0";
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace bankmaker
