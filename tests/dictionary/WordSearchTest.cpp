// The search over the headwords' block gives what a walk over the records gives (the texts, their
// order, the exact matches at the front and nowhere else), for keywords a SQL search would treat as patterns or
// quotes, for NUL bytes in headwords and keywords, and for results as long as the list.
#include <gtest/gtest.h>

#include <random>

#include "dictionary/WordSearch.h"

namespace {

// The search as the screens first did it: each record's headword in turn.
WordArray walk(const WordArray& all, const std::string& keyword) {
    WordArray front, found;
    for (const auto& word : all) {
        const std::string& w = word->headword();
        if (w.find(keyword) == std::string::npos) continue;
        if (w == keyword)
            front.insert(front.begin(), word);
        else
            found.push_back(word);
    }
    front.insert(front.end(), found.begin(), found.end());
    return front;
}

WordArrayPtr list(const std::vector<std::optional<std::string>>& headwords) {
    auto all = std::make_shared<WordArray>();
    for (const auto& h : headwords) {
        auto w = std::make_shared<Edictionary>();
        w->wordId = std::to_string(all->size() + 1);
        w->word = h;
        all->push_back(std::move(w));
    }
    return all;
}

std::vector<std::string> ids(const WordArray& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(*w->wordId);
    return out;
}

using namespace std::string_literals;

TEST(WordSearchTest, SameResultsAsTheWalk) {
    auto all = list({"cat",        "a",          "bad",     "Apple",      "apple",       "100%",  "50% off",
                     "snake_case", "_",          "it's",    "say \"hi\"", "back\\slash", "词典",  "a",
                     "",           std::nullopt, "nu\0ll"s, "ab",         "ba",          "%_'\"", "a"});
    WordSearch search(all);
    struct Case {
        std::string keyword;
        std::vector<std::string> ids;  // the records found, in order
    };
    const Case cases[] = {
        {"a", {"21", "14", "2", "1", "3", "5", "8", "11", "12", "18", "19"}},
        {"A", {"4"}},
        {"pp", {"4", "5"}},
        {"cat", {"1"}},
        {"%", {"6", "7", "20"}},
        {"_", {"9", "8", "20"}},
        {"'", {"10", "20"}},
        {"\"", {"11", "20"}},
        {"%_'\"", {"20"}},
        {"\\", {"12"}},
        {"' OR '1'='1", {}},
        {"词", {"13"}},
        {"词典", {"13"}},
        {"\0"s, {"17"}},
        {"u\0l"s, {"17"}},
        {"a\0b"s, {}},  // runs from the word "a" into the next: no headword holds it
        {"b\0"s, {}},
        {"", {"16", "15", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "17", "18", "19",
              "20", "21"}},
        {"cattle", {}},
        {"ba", {"19", "3", "12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("keyword \"" + c.keyword + "\"");
        WordArray found = search.find(c.keyword);
        EXPECT_EQ(ids(found), c.ids);
        EXPECT_EQ(found, walk(*all, c.keyword)) << "the same records";
    }
    EXPECT_TRUE(WordSearch(nullptr).find("a").empty());
    EXPECT_TRUE(WordSearch(list({})).find("").empty());
}

TEST(WordSearchTest, ALongListEveryLetterAndPair) {
    std::mt19937 random(31);
    std::vector<std::optional<std::string>> headwords;
    for (int i = 0; i < 20000; ++i) {
        std::string w(1 + random() % 9, ' ');
        for (char& c : w) c = static_cast<char>('a' + random() % 6);
        headwords.push_back(w);
    }
    auto all = list(headwords);
    WordSearch search(all);
    for (char a = 'a'; a <= 'f'; ++a)
        for (const std::string& keyword : {std::string(1, a), std::string{a, 'b'}, std::string{a, 'c', 'a'}}) {
            SCOPED_TRACE(keyword);
            WordArray found = search.find(keyword);
            EXPECT_EQ(found, walk(*all, keyword));
            EXPECT_FALSE(found.empty());
        }
    EXPECT_EQ(search.find("").size(), all->size()) << "every word, no limit";
}

}  // namespace
