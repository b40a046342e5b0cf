/*
 * Keeps per-day and per-month byte totals in a property-list object held in memory by one
 * process-wide instance, and writes them to the file the session names. Every count or query takes
 * the instance's mutex, then followHomeLocked reloads the totals whenever QBHelper::logPath() has
 * changed, first writing any unsaved totals to the old path. save adds to the tables and marks
 * them unsaved, writing at once only when a second has passed on the main loop's clock; flush
 * writes whatever is still pending.
 */
#include "core/session/QBLogHelper.h"

#include "core/session/QBHelper.h"
#include "platform/os/LocalTime.h"
#include "platform/os/PropertyList.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"

QBLogHelper& QBLogHelper::sharedInstance() {
    // Allocated once and never deleted, so it is never destroyed, even at exit, and every caller
    // shares one mutex and one set of totals.
    static QBLogHelper* instance = new QBLogHelper();
    return *instance;
}

std::string QBLogHelper::dayKey() { return os::localTimeText("%Y%m%d"); }
std::string QBLogHelper::monthKey() { return os::localTimeText("%Y%m"); }

void QBLogHelper::appendSize(std::uint64_t bytes) {
    auto day = dayKey(), month = monthKey();
    sharedInstance().save({{"DayBytes", day}, {"MonBytes", month}}, bytes);
}

void QBLogHelper::flush() {
    auto& self = sharedInstance();
    std::lock_guard lock(self.mutex_);
    if (self.unsaved_) self.writeLocked();
}

void QBLogHelper::writeLocked() {
    // A failed write is ignored: the totals in memory stay right for the run.
    os::PropertyList::write(logger_, loadedFrom_);
    unsaved_ = false;
    lastWrite_ = os::RunLoop::main().now();
}

void QBLogHelper::followHomeLocked() {
    std::string path = QBHelper::logPath();
    if (path == loadedFrom_) return;
    if (unsaved_) writeLocked();  // the totals of the home left behind
    // lastWrite_ below zero makes the next save write at once, for the totals of the newly loaded
    // home.
    lastWrite_ = -1;
    loadedFrom_ = path;
    auto list = os::PropertyList::read(path);
    // A missing, unreadable or non-object file starts from an empty object, so member() in save
    // always has an object to add to.
    logger_ = list && list->isObject() ? *list : os::Value::object();
}

void QBLogHelper::save(std::initializer_list<std::pair<const char*, std::string>> entries, std::uint64_t bytes) {
    // Zero bytes and Wi-Fi traffic return before the lock, so neither loads a file nor marks
    // anything unsaved.
    if (bytes == 0 || os::Reachability::currentStatus() == os::Reachability::ReachableViaWiFi) return;
    std::lock_guard lock(mutex_);
    followHomeLocked();
    for (const auto& [table, key] : entries) {
        auto& entry = logger_.member(table).member(key);
        // The old total is read, summed in unsigned 64-bit and stored as long long: 1500 stored
        // plus a 500-byte chunk stores 2000.
        entry = os::Value(static_cast<long long>(static_cast<std::uint64_t>(entry.intValue()) + bytes));
    }
    unsaved_ = true;
    double now = os::RunLoop::main().now();
    // A chunk at 10.4 after a write at 10.0 stays unsaved until a chunk at 11.0 or later, or a
    // flush.
    if (lastWrite_ < 0 || now < lastWrite_ || now - lastWrite_ >= 1.0) writeLocked();
}

std::uint64_t QBLogHelper::get(const char* table, const std::string& key) {
    std::lock_guard lock(mutex_);
    followHomeLocked();
    return static_cast<std::uint64_t>(logger_[table][key].intValue());
}

void QBLogHelper::saveDay(const std::string& day, std::uint64_t bytes) { save({{"DayBytes", day}}, bytes); }
void QBLogHelper::saveMon(const std::string& month, std::uint64_t bytes) { save({{"MonBytes", month}}, bytes); }
std::uint64_t QBLogHelper::getDayBytes(const std::string& day) { return get("DayBytes", day); }
std::uint64_t QBLogHelper::getMonBytes(const std::string& month) { return get("MonBytes", month); }

os::Value QBLogHelper::logger() {
    std::lock_guard lock(mutex_);
    followHomeLocked();
    return logger_;
}
