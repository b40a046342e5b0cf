/*
 * Turns a reply's Body into province entries, dropping items that are not objects, and finds the
 * first entry whose province is the unclassified marker.
 */
#include "choice/ProvinceEntry.h"

std::vector<ProvinceEntry> ProvinceEntry::list(const os::Value& body) {
    std::vector<ProvinceEntry> out;
    for (const auto& item : body.items())
        if (item.isObject()) out.emplace_back(item);
    return out;
}

std::optional<ProvinceEntry> ProvinceEntry::unclassified(const std::vector<ProvinceEntry>& list) {
    for (const auto& e : list)
        if (e.Province() == kUnclassified) return e;
    return std::nullopt;
}
