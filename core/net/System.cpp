#include "core/net/System.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"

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
