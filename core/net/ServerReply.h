#pragma once
// Reading a server reply (a JSON object with "Body", "Message" and "LoginState"). "Body" JSON null
// means no payload; a reply without "Body" is not the same thing and, as a rule, counts as success.
//
// A refusal is what is left of a reply that came with an HTTP error status: its reason as
// "Message", and nothing else (no payload of a refused request is ever used).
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

// The refusal made of an error reply's decoded body: {"Message": reason}, the reason being the
// first of "Message" (the API server), "msg" (the verification server) and "message" (the update
// centre) that is a text and not empty; None when the body gives no reason.
inline os::Value refusalOf(const os::Value& body) {
    for (const char* key : {"Message", "msg", "message"}) {
        const os::Value& reason = body[key];
        if (reason.isString() && !reason.str().empty()) return os::Value::object({{"Message", reason}});
    }
    return {};
}

// Whether a reply holds nothing but a "Message": a refusal, or a reply that came with as little,
// which answers the request no better. Read it only on a failure's path.
inline bool isRefusal(const os::Value& reply) {
    if (!reply.isObject()) return false;
    for (const auto& [key, value] : reply.members())
        if (key != "Message") return false;
    return true;
}

// Whether a failed request was answered at all: a reply came that is more than a refusal.
inline bool answered(const os::Value& reply) { return !reply.isNone() && !isRefusal(reply); }

}  // namespace ServerReply
