#pragma once
// The questions of one run of the answering screen and where the run stands. The screen that
// opens the answering screen makes the pager and hands it over; the records in it are shared with
// the pages, the answer card and the record writers.
#include <optional>
#include <vector>

#include "core/store/Questions.h"

class TestPager {
public:
    // With at least one question, testArray is the list and currentTest its first element; a
    // missing or empty list leaves both empty.
    explicit TestPager(const std::optional<std::vector<Questions::Ptr>>& testArray = std::nullopt);

    std::vector<Questions::Ptr> testArray;
    Questions::Ptr currentTest;      // the question on screen
    Questions::Ptr currentLoadTest;  // the question whose page is being built
};
