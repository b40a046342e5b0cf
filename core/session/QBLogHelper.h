#pragma once
// The mobile-data counter: bytes sent and received while the device is not on Wi-Fi, by day
// ("yyyyMMdd") and by month ("yyyyMM"), kept in the property list at QBHelper::logPath() as
// {"DayBytes": {day: n}, "MonBytes": {month: n}}. Counts add up in memory; the file is written
// at most once a second (on the main loop's clock) and by flush() at the end of a transfer, so
// a download's chunks do not each rewrite it. Safe from any thread: one lock of the instance
// guards every count and query.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>

#include "platform/os/Value.h"

class QBLogHelper {
public:
    static QBLogHelper& sharedInstance();
    // Counts one chunk for today and this month (nothing for 0 bytes or while on Wi-Fi).
    static void appendSize(std::uint64_t bytes);
    // Writes what was counted since the last write (a transfer ended).
    static void flush();
    // Today's keys, local time.
    static std::string dayKey();
    static std::string monthKey();

    // Add to one table (nothing for 0 bytes or while on Wi-Fi); the file as above.
    void saveDay(const std::string& day, std::uint64_t bytes);
    void saveMon(const std::string& month, std::uint64_t bytes);
    std::uint64_t getDayBytes(const std::string& day);
    std::uint64_t getMonBytes(const std::string& month);

    os::Value logger();

private:
    QBLogHelper() = default;
    // Adds bytes to each (table, key); writes the file when the last write is a second old.
    void save(std::initializer_list<std::pair<const char*, std::string>> entries, std::uint64_t bytes);
    std::uint64_t get(const char* table, const std::string& key);
    // Loads the totals of the current app home (again, after a change of home).
    void followHomeLocked();
    void writeLocked();

    std::mutex mutex_;
    std::string loadedFrom_;
    os::Value logger_;
    bool unsaved_ = false;
    double lastWrite_ = -1;  // on the main loop's clock; -1: not yet
};
