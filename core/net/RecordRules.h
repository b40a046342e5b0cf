#pragma once
// What the record clients (favourites, wrong answers) share beyond the reply template.
#include <string>
#include <vector>

#include "platform/os/Value.h"

namespace records {

// The id text of the removal requests: each id once, in first-seen order, joined by "," without
// spaces, so a row listed twice is not removed twice.
std::string joinIdsOnce(const std::vector<std::string>& ids);

// A ranking reply whose "Body" is null has nothing to rank: its "Message" becomes the
// "nodataMessage" text, which the ranking screen shows.
void markNoData(os::Value& reply);

}  // namespace records
