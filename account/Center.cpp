#include "account/Center.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"

os::Value Center::getPersonalDetails() {
    abstractService = std::make_shared<AbstractService>();
    os::Value reply = abstractService->doGetSynchronousRequest(ServerApi::apiUrl("1.0/json/user/GetPersonalDetails"));
    if (reply.isNone() || !ServerReply::bodyNotNull(reply)) return {};
    return reply;
}
