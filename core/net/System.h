#pragma once
// The client of the system area. The crash report is sent through it.
#include <memory>
#include <string>

#include "core/net/SystemService.h"
#include "platform/os/Value.h"

class SystemDelegate {
public:
    virtual ~SystemDelegate() = default;
};

class System : public std::enable_shared_from_this<System> {
public:
    std::shared_ptr<SystemService> systemService;

    std::shared_ptr<SystemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SystemDelegate>& d) { delegate_ = d; }

    // Synchronous POST of the report body to "1.0/json/sys/Log"; the reply is not looked at.
    void sentErrorLog(const std::string& json);

private:
    std::weak_ptr<SystemDelegate> delegate_;
};
