#pragma once
// The system area: series and subjects, statistics, the crash log and the update-centre query.
#include <string>

#include "core/net/AbstractService.h"

class SystemService : public AbstractService {
public:
    // Blocking: the reply, or None.
    os::Value getQuote(const std::string& url) { return doGetSynchronousRequest(url); }
    void getQuoteAsynchronous(const std::string& url) { doGetRequest(url, true); }
    void getQuoteProduct(const std::string& url) { doGetRequest(url, true); }
    // No overlay: it is sent while the user types.
    void getAppENameAndQuoteEName(const std::string& url) { doGetRequest(url, false); }
    void getStatistics(const std::string& url) { doGetRequest(url, true); }
    // Blocking; the reply is dropped.
    void doPostSentErrorLog(const std::string& url, const std::string& json) { doPostSynchronousRequest(url, json); }
    void doPostQuery(const std::string& url, const std::string& json) { doPostRequest(url, json, true); }
    os::Value doPostSynchronousQuery(const std::string& url, const std::string& json) {
        return doPostSynchronousRequest(url, json);
    }
};
