#pragma once
// HTML of the question bank (guide articles, handouts) as the screens show it.
#include <string>

// The stored text with every two apostrophes "''" made one "'" (the bank doubles them).
std::string unescapeBankHtml(std::string html);
