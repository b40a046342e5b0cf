#pragma once
// The client of the system area: the crash report and the update-centre query.
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/SystemService.h"
#include "platform/os/Value.h"

class SystemDelegate {
public:
    virtual ~SystemDelegate() = default;
    // The update-centre reply ("update_list" always an array), or NO and None without a reply.
    virtual void didQuery(bool ok, const os::Value& json) {}
};

class System : public std::enable_shared_from_this<System> {
public:
    std::shared_ptr<SystemService> systemService;

    std::shared_ptr<SystemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SystemDelegate>& d) { delegate_ = d; }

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
    std::weak_ptr<SystemDelegate> delegate_;
};
