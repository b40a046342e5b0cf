/*
 * Records usage events under one mutex: each public call locks gMutex and goes through
 * recordLocked, which appends a line to the log file and keeps the record in a bounded in-memory
 * queue. The version and interval are only held until start, which writes them into its own
 * record.
 */
#include "platform/os/Analytics.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>

#include "platform/os/LocalTime.h"
#include "platform/os/Paths.h"

namespace os {

namespace {
// Past this many, the oldest in-memory record is dropped, while the log file keeps every line.
constexpr size_t kKeptRecords = 1000;

std::mutex gMutex;
bool gStarted = false;
std::string gVersion;
double gInterval = 0;
std::deque<Analytics::Record> gRecords;

// One record per line: tabs and line breaks inside a field would split it.
std::string field(const std::string& s) {
    std::string out;
    for (char c : s) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

std::string nowText() { return localTimeText("%Y-%m-%dT%H:%M:%S"); }

// This must be called with gMutex held; the in-memory record is kept even when the file fails to
// open.
void recordLocked(Analytics::Record r) {
    if (!gStarted) return;
    std::ofstream out(Analytics::logPath(), std::ios::app);
    if (out) out << nowText() << '\t' << r.kind << '\t' << field(r.name) << '\t' << field(r.label) << '\n';
    gRecords.push_back(std::move(r));
    if (gRecords.size() > kKeptRecords) gRecords.pop_front();
}
}  // namespace

void Analytics::setAppVersion(const std::string& version) {
    std::lock_guard lock(gMutex);
    gVersion = version;
}

void Analytics::setLogSendInterval(double seconds) {
    std::lock_guard lock(gMutex);
    gInterval = seconds;
}

void Analytics::startWithAppKey(const std::string& appKey, int reportPolicy, const std::string& channel) {
    std::lock_guard lock(gMutex);
    gStarted = true;
    char settings[96];
    // The interval is read at start, so one set afterward is not logged; policy 1 with 30 seconds
    // gives " policy=1 interval=30".
    std::snprintf(settings, sizeof settings, " policy=%d interval=%g", reportPolicy, gInterval);
    recordLocked({"start", channel, "version=" + gVersion + settings});
}

bool Analytics::started() {
    std::lock_guard lock(gMutex);
    return gStarted;
}

void Analytics::beginLogPageView(const std::string& page) {
    std::lock_guard lock(gMutex);
    recordLocked({"pageStart", page, ""});
}

void Analytics::endLogPageView(const std::string& page) {
    std::lock_guard lock(gMutex);
    recordLocked({"pageEnd", page, ""});
}

void Analytics::event(const std::string& eventId, const std::string& label) {
    std::lock_guard lock(gMutex);
    recordLocked({"event", eventId, label});
}

std::vector<Analytics::Record> Analytics::records() {
    std::lock_guard lock(gMutex);
    return {gRecords.begin(), gRecords.end()};
}

std::string Analytics::logPath() { return (Paths::library() / "analytics.log").string(); }

// The log file is left as it is.
void Analytics::reset() {
    std::lock_guard lock(gMutex);
    gStarted = false;
    gVersion.clear();
    gInterval = 0;
    gRecords.clear();
}

}  // namespace os
