#pragma once
// The dictionary's diagnostics: one line on standard error per failure the user is not shown.
#include <cstdio>
#include <string>

inline void dictionaryLog(const std::string& text) { std::fprintf(stderr, "qbank: dictionary: %s\n", text.c_str()); }
