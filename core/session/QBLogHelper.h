#pragma once
// The mobile-data counter: bytes sent and received while the device is not on Wi-Fi, by day
// ("yyyyMMdd") and by month ("yyyyMM"), kept in the property list at QBHelper::logPath() as
// {"DayBytes": {day: n}, "MonBytes": {month: n}}. Every count writes the file. Safe from any
// thread: one lock of the instance guards every count and query.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/os/Value.h"

class QBLogHelper {
public:
    static QBLogHelper& sharedInstance();
    // Counts one chunk for today and this month (nothing for 0 bytes or while on Wi-Fi).
    static void appendSize(std::uint64_t bytes);
    // Today's keys, local time.
    static std::string dayKey();
    static std::string monthKey();

    // Add to one table and write the file (nothing for 0 bytes or while on Wi-Fi).
    void saveDay(const std::string& day, std::uint64_t bytes);
    void saveMon(const std::string& month, std::uint64_t bytes);
    std::uint64_t getDayBytes(const std::string& day);
    std::uint64_t getMonBytes(const std::string& month);

    os::Value logger();

private:
    QBLogHelper() = default;
    void save(const char* table, const std::string& key, std::uint64_t bytes);
    std::uint64_t get(const char* table, const std::string& key);
    // Loads the totals of the current app home (again, after a change of home).
    void followHomeLocked();

    std::mutex mutex_;
    std::string loadedFrom_;
    os::Value logger_;
};
