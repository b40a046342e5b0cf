#pragma once
// Reading a server reply (a JSON object with "Body", "Message" and "LoginState"). "Body" JSON null
// means no payload; a reply without "Body" is not the same thing and, as a rule, counts as success.
#include <string>

#include "platform/os/Value.h"

namespace ServerReply {

// A success rule: whether a reply that came counts as success.
using Rule = bool (*)(const os::Value& reply);

// Any reply that came is a success (the update centre's query).
inline bool anyReply(const os::Value&) { return true; }

// The usual success rule: "Body" is not JSON null (a missing "Body" passes).
inline bool bodyNotNull(const os::Value& reply) { return !reply["Body"].isNull(); }
// "Body" is not JSON null and reads as true.
inline bool bodyIsTrue(const os::Value& reply) { return !reply["Body"].isNull() && reply["Body"].boolValue(); }
// "Body" is not JSON null and holds at least one element.
inline bool bodyHasItems(const os::Value& reply) { return !reply["Body"].isNull() && !reply["Body"].empty(); }

}  // namespace ServerReply
