#pragma once
// The search of the dictionary: the headwords that hold the keyword as a literal, case-sensitive
// piece of text, in list order. A headword equal to the keyword is also put at the front, so an
// exact match is listed twice (several stand at the front in reverse list order).
#include <string>

#include "dictionary/WordLists.h"

WordArray searchWords(const WordArray& all, const std::string& keyword);
