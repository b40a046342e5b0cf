#include "core/net/System.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"
#include "platform/os/Bundle.h"

namespace {

// A reply or nothing, judged by the usual rule of the series and subject lists.
void report(const std::shared_ptr<SystemDelegate>& d, void (SystemDelegate::*callback)(bool, const os::Value&),
            const os::Value& reply) {
    if (!d) return;
    if (reply.isNone())
        (d.get()->*callback)(false, reply);
    else
        (d.get()->*callback)(ServerReply::bodyHasItems(reply), reply);
}

}  // namespace

void System::getQuote() {
    systemService = std::make_shared<SystemService>();
    os::Value reply = systemService->getQuote(ServerApi::apiUrl("1.0/json/sys/Quote"));
    report(delegate(), &SystemDelegate::didGetQuote, reply);
}

void System::getQuoteAsynchronous() {
    systemService = std::make_shared<SystemService>();
    auto self = shared_from_this();
    systemService->setFinishedBlock([self](AbstractService&, const os::Value& reply) {
        report(self->delegate(), &SystemDelegate::didGetQuote, reply);
    });
    systemService->getQuoteAsynchronous(ServerApi::apiUrl("1.0/json/sys/Quote"));
}

void System::getAppENameAndQuoteEName(const std::string& text) {
    systemService = std::make_shared<SystemService>();
    auto self = shared_from_this();
    std::uint64_t serial = ++findSerial_;
    systemService->setFinishedBlock([self, serial](AbstractService&, const os::Value& reply) {
        // The answer to an older text would replace the newer one's.
        if (serial != self->findSerial_) return;
        report(self->delegate(), &SystemDelegate::didGetAppENameAndQuoteEName, reply);
    });
    systemService->getAppENameAndQuoteEName(ServerApi::apiUrl("1.0/json/sys/GetAppENameAndQuoteEName/%@", {text}));
}

void System::getQuoteProduct(const std::string& series, int seriesType) { requestQuoteProduct(series, &seriesType); }

void System::getQuoteProduct(const std::string& series) { requestQuoteProduct(series, nullptr); }

void System::requestQuoteProduct(const std::string& series, const int* seriesType) {
    systemService = std::make_shared<SystemService>();
    auto self = shared_from_this();
    bool setType = seriesType != nullptr;
    std::string type = setType ? std::to_string(*seriesType) : std::string();
    systemService->setFinishedBlock([self, setType, type](AbstractService&, const os::Value& reply) {
        os::Value json = reply;
        if (setType && json["Body"].isArray())
            for (auto& entry : json.member("Body").mutableItems())
                if (entry.isObject()) entry.set("seriesType", type);
        report(self->delegate(), &SystemDelegate::didGetQuoteProduct, json);
    });
    systemService->getQuoteProduct(ServerApi::apiUrl("1.0/json/sys/GetQuoteProductByCounts/%@", {series}));
}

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
