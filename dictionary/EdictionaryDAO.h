#pragma once
// The reader of the word list: the bundle's "english.db", opened read-only, its table Word read
// whole once into shared records and split into the four lists (WordLists). Main thread; it blocks
// while it reads. A missing file or one without the table gives four empty lists, a file that is
// no database gives no lists; each is logged once and never shown.
#include "dictionary/Edictionary.h"
#include "dictionary/WordLists.h"

class EdictionaryDAO : public Edictionary {
public:
    WordLists getWordArr();
};
