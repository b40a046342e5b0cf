/*
 * Starts a run's pager on the first question of a non-empty list.
 */
#include "practice/answering/TestPager.h"

TestPager::TestPager(const std::optional<std::vector<Questions::Ptr>>& list) {
    if (!list || list->empty()) return;
    testArray = *list;
    currentTest = testArray.front();
}
