#pragma once
// The client of the system area: the exam series, the subjects of a series, the subject search,
// the announcements, the statistics, the crash report and the update-centre query. Each operation reports to the delegate's callback
// of the same name with a success flag and the reply (NO and no reply when no reply came); a
// reply that forced a logout is never reported. The client stays alive until its request has
// ended.
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/ApiClient.h"
#include "core/net/SystemService.h"
#include "platform/os/Value.h"

class SystemDelegate {
public:
    virtual ~SystemDelegate() = default;
    virtual void didGetQuote(bool ok, const os::Value& json) {}
    virtual void didGetAppENameAndQuoteEName(bool ok, const os::Value& json) {}
    virtual void didGetQuoteProduct(bool ok, const os::Value& json) {}
    // The update-centre reply ("update_list" always an array), or NO and None without a reply.
    virtual void didQuery(bool ok, const os::Value& json) {}
    virtual void didServiceAnnouncement(bool ok, const os::Value& json) {}
    virtual void didStatistics(bool ok, const os::Value& json) {}
};

class System : public ApiClient<SystemDelegate> {
public:
    std::shared_ptr<SystemService> systemService;

    // The exam series: GET "1.0/json/sys/Quote". Synchronous (didGetQuote is called before the
    // call returns) or asynchronous with the overlay. YES when "Body" is neither null nor empty.
    void getQuote();
    void getQuoteAsynchronous();

    // The subjects found by name: GET "1.0/json/sys/GetAppENameAndQuoteEName/<text>", without the
    // overlay so that typing goes on. Asynchronous: a later call supersedes an earlier one, and
    // only the answer to the latest call reaches didGetAppENameAndQuoteEName. YES when "Body" is
    // neither null nor empty.
    void getAppENameAndQuoteEName(const std::string& text);

    // The provinces of a series with their subjects: GET
    // "1.0/json/sys/GetQuoteProductByCounts/<series>" with the overlay. With a series type, every
    // element of a "Body" list gets "seriesType" set to it as decimal text. didGetQuoteProduct:
    // YES when "Body" is neither null nor empty.
    void getQuoteProduct(const std::string& series, int seriesType);
    void getQuoteProduct(const std::string& series);

    // The announcements of an application version and a subject: GET
    // "1.0/json/sys/GetAnnouncement/<version>/<subject>" with the overlay. didServiceAnnouncement:
    // YES unless "Body" is JSON null ("Body" lists [title, text, time] triples).
    void getServiceAnnouncement(const std::string& version, const std::string& quoteName);

    // The signed-in user's progress per chapter: GET "1.0/json/sys/Statistics/<subject>" with the
    // overlay, [{"Name", "PastNum", "RightNum", "TestNum"}]. didStatistics: YES when "Body" holds
    // an element.
    void statistics(const std::string& subject);

    // Synchronous POST of the report body to "1.0/json/sys/Log"; the reply is not looked at.
    void sentErrorLog(const std::string& json);

    // Asks the update centre ("1.0/json/query", with the overlay) for the packages beyond batch
    // of the subject; reports didQuery.
    void query(const std::string& appEName, std::int32_t batchid);
    // The same on the calling thread: the reply as it came (not normalised), or None.
    os::Value querySyn(const std::string& appEName, std::int32_t batchid);

    // The query body: {"app_ename", "app_version" (the short version without its dots, as a
    // decimal integer), "client_type" 6, "max_batchid"}.
    static std::string queryBody(const std::string& appEName, std::int32_t batchid);
    // "2.3.1" gives 231, "10.2.1" 1021; a version without digits gives 0.
    static std::int64_t appVersionNumber(const std::string& shortVersion);
    // A reply with a missing or null "update_list" made to hold an empty array.
    static os::Value normalizeUpdateList(os::Value reply);

private:
    void requestQuoteProduct(const std::string& series, Adapt adapt);
    std::uint64_t findSerial_ = 0;
};
