/*
 * Converts series records between value lists and QuoteName, each record's dictionary kept whole
 * in both directions.
 */
#include "choice/QuoteName.h"

QuoteName QuoteName::builtIn() { return QuoteName(os::Value::object({{"Key", "Quenlow"}, {"Value", "quenlowexam"}})); }

std::vector<QuoteName> QuoteName::list(const os::Value& list) {
    std::vector<QuoteName> out;
    for (const auto& item : list.items())
        if (item.isObject()) out.emplace_back(item);
    return out;
}

os::Value QuoteName::toList(const std::vector<QuoteName>& list) {
    os::Value out = os::Value::array();
    for (const auto& q : list) out.push_back(q.dict);
    return out;
}
