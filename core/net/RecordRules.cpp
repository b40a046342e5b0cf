/*
 * Holds helpers the record clients share: an id joiner that drops repeats, and an adapter that
 * gives a null-bodied ranking reply a no-data message.
 */
#include "core/net/RecordRules.h"

#include <algorithm>

#include "platform/os/Bundle.h"

namespace records {

// A linear search keeps the first-seen order, so {"3","1","3"} joins as "3,1".
std::string joinIdsOnce(const std::vector<std::string>& ids) {
    std::vector<std::string> unique;
    for (const auto& id : ids)
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
    std::string joined;
    for (const auto& id : unique) joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

void markNoData(os::Value& reply) {
    if (reply["Body"].isNull()) reply.set("Message", os::Bundle::localizedString("nodataMessage"));
}

}  // namespace records
