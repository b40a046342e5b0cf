#pragma once
// The usage reporter. It has no server here: every record is appended as one line to
// Library/analytics.log under the app home ("<ISO time>\t<kind>\t<name>\t<label>"), and the
// records of the run are kept in memory for tests. Nothing is recorded before start().
#include <string>
#include <vector>

namespace os {

class Analytics {
public:
    struct Record {
        std::string kind;  // "start", "pageStart", "pageEnd", "event"
        std::string name;
        std::string label;
        bool operator==(const Record&) const = default;
    };

    static void setAppVersion(const std::string& version);
    static void setLogSendInterval(double seconds);
    // The key is a setting of the app; it is not written to the log.
    static void startWithAppKey(const std::string& appKey, int reportPolicy, const std::string& channel);
    static bool started();

    static void beginLogPageView(const std::string& page);
    static void endLogPageView(const std::string& page);
    static void event(const std::string& eventId, const std::string& label = "");

    static std::vector<Record> records();  // this run's records, oldest first (at most the last 1000)
    static std::string logPath();
    static void reset();  // stopped, no records (tests)
};

}  // namespace os
