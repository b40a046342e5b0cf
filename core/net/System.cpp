/*
 * Implements the system-area client. Each operation replaces systemService with a new service and
 * gives it a finish report built from a delegate callback and a success rule, sometimes with an
 * adapter that edits the reply; then it sends. getQuote and querySyn block on the calling thread,
 * and sentErrorLog sends without any report. A serial number lets only the latest subject search
 * reach the delegate. The update-centre query body carries the app version reduced to an integer.
 */
#include "core/net/System.h"

#include "core/net/ServerApi.h"
#include "platform/os/Bundle.h"

void System::getQuote() {
    systemService = std::make_shared<SystemService>();
    os::Value reply = systemService->getQuote(ServerApi::apiUrl("1.0/json/sys/Quote"));
    // The reply is already in hand here, so it goes to deliver rather than through a finished
    // block.
    deliver(&SystemDelegate::didGetQuote, ServerReply::bodyHasItems, *systemService, reply);
}

void System::getQuoteAsynchronous() {
    systemService = std::make_shared<SystemService>();
    systemService->setFinishedBlock(report(&SystemDelegate::didGetQuote, ServerReply::bodyHasItems));
    systemService->getQuoteAsynchronous(ServerApi::apiUrl("1.0/json/sys/Quote"));
}

void System::getServiceAnnouncement(const std::string& version, const std::string& quoteName) {
    systemService = std::make_shared<SystemService>();
    systemService->setFinishedBlock(report(&SystemDelegate::didServiceAnnouncement, ServerReply::bodyNotNull));
    systemService->doGetRequest(ServerApi::apiUrl("1.0/json/sys/GetAnnouncement/%@/%@", {version, quoteName}), true);
}

void System::getAppENameAndQuoteEName(const std::string& text) {
    systemService = std::make_shared<SystemService>();
    // Each call takes the next serial, and the block compares it with findSerial_ when its reply
    // comes. After calls 1 and 2, only call 2's answer is reported.
    std::uint64_t serial = ++findSerial_;
    auto reportFound = report(&SystemDelegate::didGetAppENameAndQuoteEName, ServerReply::bodyHasItems);
    systemService->setFinishedBlock([self = selfAs<System>(), serial, reportFound](AbstractService& s, const os::Value& reply) {
        // The answer to an older text would replace the newer one's.
        if (serial == self->findSerial_) reportFound(s, reply);
    });
    systemService->getAppENameAndQuoteEName(ServerApi::apiUrl("1.0/json/sys/GetAppENameAndQuoteEName/%@", {text}));
}

void System::getQuoteProduct(const std::string& series, int seriesType) {
    // A non-array "Body" and non-object entries are left alone; seriesType 3 sets "seriesType":"3"
    // on each object entry.
    requestQuoteProduct(series, [type = std::to_string(seriesType)](os::Value& reply) {
        if (!reply["Body"].isArray()) return;
        for (auto& entry : reply.member("Body").mutableItems())
            if (entry.isObject()) entry.set("seriesType", type);
    });
}

void System::getQuoteProduct(const std::string& series) { requestQuoteProduct(series, {}); }

void System::requestQuoteProduct(const std::string& series, Adapt adapt) {
    systemService = std::make_shared<SystemService>();
    systemService->setFinishedBlock(report(&SystemDelegate::didGetQuoteProduct, ServerReply::bodyHasItems, std::move(adapt)));
    systemService->getQuoteProduct(ServerApi::apiUrl("1.0/json/sys/GetQuoteProductByCounts/%@", {series}));
}

void System::statistics(const std::string& subject) {
    systemService = std::make_shared<SystemService>();
    systemService->setFinishedBlock(report(&SystemDelegate::didStatistics, ServerReply::bodyHasItems));
    systemService->getStatistics(ServerApi::apiUrl("1.0/json/sys/Statistics/%@", {subject}));
}

void System::sentErrorLog(const std::string& json) {
    systemService = std::make_shared<SystemService>();
    // No finished block is set, so nothing reaches the delegate.
    systemService->doPostSentErrorLog(ServerApi::apiUrl("1.0/json/sys/Log"), json);
}

// Dots are skipped and the first other non-digit ends the scan: "1.2b3" gives 12. The check before
// each multiply keeps the result at most 1000000009.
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
    // isNoneOrNull covers both a missing key and JSON null: {"update_list":null} becomes
    // {"update_list":[]}. Other types are kept.
    if (reply["update_list"].isNoneOrNull()) reply.set("update_list", os::Value::array());
    return reply;
}

void System::query(const std::string& appEName, std::int32_t batchid) {
    systemService = std::make_shared<SystemService>();
    // anyReply counts any reply that came as success; the adapter gives update_list an empty
    // array.
    systemService->setFinishedBlock(report(&SystemDelegate::didQuery, ServerReply::anyReply,
                                           [](os::Value& reply) { reply = normalizeUpdateList(std::move(reply)); }));
    systemService->doPostQuery(ServerApi::updateUrl("1.0/json/query"), queryBody(appEName, batchid));
}

os::Value System::querySyn(const std::string& appEName, std::int32_t batchid) {
    systemService = std::make_shared<SystemService>();
    // The raw reply is returned without normalizeUpdateList.
    return systemService->doPostSynchronousQuery(ServerApi::updateUrl("1.0/json/query"), queryBody(appEName, batchid));
}
