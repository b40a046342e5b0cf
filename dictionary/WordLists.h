#pragma once
// The word lists every dictionary screen works on, as EdictionaryDAO::getWordArr reads them: a
// dictionary from list name to a list of shared records, each list in the order the database gave
// its rows. Lists are handed from screen to screen without copying. An absent list reads as empty.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/Edictionary.h"

using WordArray = std::vector<Edictionary::Ptr>;
using WordArrayPtr = std::shared_ptr<const WordArray>;

class WordLists {
public:
    static constexpr const char* kAllWordArr = "allWordArr";  // every word
    static constexpr const char* kDgGradeArr = "dgGradeArr";  // "大纲词库": 1 <= Grade <= 3
    static constexpr const char* kGpGradeArr = "gpGradeArr";  // "高频词库": those with Freq 1
    static constexpr const char* kBbGradeArr = "bbGradeArr";  // "必备单词": 11 <= Grade <= 15

    // The list under key; an empty list when there is none.
    const WordArrayPtr& operator[](std::string_view key) const;
    bool has(std::string_view key) const { return lists_.find(key) != lists_.end(); }
    void set(std::string key, WordArrayPtr list) { lists_[std::move(key)] = std::move(list); }
    // Holds no list at all (the word list could not be opened).
    bool empty() const { return lists_.empty(); }

private:
    std::map<std::string, WordArrayPtr, std::less<>> lists_;
};

// The five categories of the essential words, in the picker's row order; the row selects the Grade.
struct WordCategory {
    const char* title;
    int grade;
};
inline constexpr std::array<WordCategory, 5> kWordCategories = {{
    {"常用介词", 11},
    {"考场常见动态及不规则变化", 14},
    {"常用连词", 12},
    {"人称代词", 13},
    {"阅读理解高频词汇", 15},
}};

// What a dictionary screen works on, as the dictionary home's tiles name it by their tags: the
// three study lists and the word book open the learning screen, the drill the memory drill.
enum class WordModule { Essential = 1, HighFrequency = 2, Syllabus = 3, WordBook = 4, Drill = 5 };
// The module a tile's tag names; nullopt for any other number.
std::optional<WordModule> wordModuleOfTag(int tag);
