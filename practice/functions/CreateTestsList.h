#pragma once
// The question list row: one question as three texts ("AID", "Title", "AnswerText"), shown by
// the search, quick practice and the record lists.
#include <string>
#include <vector>

#include "core/store/Questions.h"
#include "platform/os/Value.h"

class CreateTestsList {
public:
    // {"AID", "Title", "AnswerText"}, picture tokens shown as "[图]".
    static os::Value analysisListItem(const Questions& q);
    // The "Text" of the first option named name; empty when none is.
    static std::string analysisAnswerText(const std::string& name, const std::vector<Item>& items);
    // Every picture token ("[" non-blank characters ".gif|jpg|jpeg|png|bmp]", any case) replaced
    // by "[图]", in one linear pass.
    static std::string changeString(const std::string& text);
};

namespace paging {

constexpr int kPageSize = 20;

// Pages of kPageSize for a number of items; at least 1.
std::int64_t pageCount(std::int64_t items);
// A number typed into the jump dialog, read as a decimal integer: leading blanks and a sign
// allowed, reading stops at the first other character, 0 without a number; saturates.
std::int64_t jumpEntry(const std::string& text);
// Page (counted from 1) of a list: the range [first, end).
std::pair<size_t, size_t> pageRange(size_t items, std::int64_t page);

}  // namespace paging
