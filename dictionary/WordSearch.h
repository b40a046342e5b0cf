#pragma once
// The search of the dictionary: the headwords that hold the keyword as a literal, case-sensitive
// piece of text, in list order, except that a headword equal to the keyword stands at the front
// (several in reverse list order). Each word is listed once: a row's star is the only one of its
// word on the list.
//
// The headwords of the list are copied once into one block of text, made when the list is
// loaded: a search scans that block rather than walking the records, which lie far apart.
#include <memory>
#include <string_view>
#include <vector>

#include "dictionary/WordLists.h"

class WordSearch {
public:
    explicit WordSearch(WordArrayPtr words);

    // The list searched (an empty list when made with none).
    const WordArrayPtr& words() const { return words_; }
    WordArray find(std::string_view keyword) const;

private:
    WordArrayPtr words_;
    std::string text_;            // every headword followed by a NUL, in list order
    std::vector<size_t> starts_;  // where each headword begins in text_, then text_'s size
};
