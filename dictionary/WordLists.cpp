/*
 * Looks up word lists by name, returning one shared empty list for an absent or null entry, and
 * turns a tile's tag into its module.
 */
#include "dictionary/WordLists.h"

const WordArrayPtr& WordLists::operator[](std::string_view key) const {
    static const WordArrayPtr kEmpty = std::make_shared<const WordArray>();
    auto it = lists_.find(key);
    return it == lists_.end() || !it->second ? kEmpty : it->second;
}

std::optional<WordModule> wordModuleOfTag(int tag) {
    using M = WordModule;
    for (M m : {M::Essential, M::HighFrequency, M::Syllabus, M::WordBook, M::Drill})
        if (tag == static_cast<int>(m)) return m;
    return std::nullopt;
}
