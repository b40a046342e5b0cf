#include "core/net/System.h"

#include "core/net/ServerApi.h"
#include "platform/os/Bundle.h"

void System::sentErrorLog(const std::string& json) {
    systemService = std::make_shared<SystemService>();
    systemService->doPostSentErrorLog(ServerApi::apiUrl("1.0/json/sys/Log"), json);
}

std::int64_t System::appVersionNumber(const std::string& shortVersion) {
    std::int64_t n = 0;
    for (char c : shortVersion) {
        if (c == '.') continue;
        if (c < '0' || c > '9') break;
        if (n > 100000000) break;  // an absurd version stays a finite number
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string System::queryBody(const std::string& appEName, std::int32_t batchid) {
    return os::Value::object({{"app_ename", appEName},
                              {"app_version", appVersionNumber(os::Bundle::shortVersion())},
                              {"client_type", 6},
                              {"max_batchid", batchid}})
        .toJson();
}

os::Value System::normalizeUpdateList(os::Value reply) {
    if (reply["update_list"].isNoneOrNull()) reply.set("update_list", os::Value::array());
    return reply;
}

void System::query(const std::string& appEName, std::int32_t batchid) {
    systemService = std::make_shared<SystemService>();
    auto self = shared_from_this();
    systemService->setFinishedBlock([self](AbstractService&, const os::Value& reply) {
        auto d = self->delegate();
        if (!d) return;
        if (reply.isNone())
            d->didQuery(false, reply);
        else
            d->didQuery(true, normalizeUpdateList(reply));
    });
    systemService->doPostQuery(ServerApi::updateUrl("1.0/json/query"), queryBody(appEName, batchid));
}

os::Value System::querySyn(const std::string& appEName, std::int32_t batchid) {
    systemService = std::make_shared<SystemService>();
    return systemService->doPostSynchronousQuery(ServerApi::updateUrl("1.0/json/query"), queryBody(appEName, batchid));
}
