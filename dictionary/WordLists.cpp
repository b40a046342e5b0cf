#include "dictionary/WordLists.h"

const WordArrayPtr& WordLists::operator[](std::string_view key) const {
    static const WordArrayPtr kEmpty = std::make_shared<const WordArray>();
    auto it = lists_.find(key);
    return it == lists_.end() || !it->second ? kEmpty : it->second;
}
