/*
 * Keeps the session's subject behind a mutex and builds Subject snapshots of paths from a record.
 * current prefers the user defaults' record and otherwise uses the session copy. of checks Value
 * with isSafeName before deriving any path, so an unsafe record yields only bankFolder.
 */
#include "core/subject/SubjectHolder.h"

#include <mutex>

#include "platform/os/Paths.h"
#include "platform/os/UserDefaults.h"

namespace {

std::mutex gMutex;
os::Value gSessionSubject;

}  // namespace

// Only ASCII ranges are accepted: "med-1" passes, "../x" fails on "." and "/", and any non-ASCII
// byte fails.
bool SubjectHolder::isSafeName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

void SubjectHolder::setSessionSubject(const os::Value& subject) {
    // The same mutex guards the reader, which returns a copy that the caller keeps after the lock
    // is released.
    std::lock_guard lock(gMutex);
    gSessionSubject = subject;
}

os::Value SubjectHolder::sessionSubject() {
    std::lock_guard lock(gMutex);
    return gSessionSubject;
}

Subject SubjectHolder::of(const os::Value& record) {
    Subject s;
    const std::string caches = os::Paths::caches().string();
    // Set before the check, so bankFolder is present even without a subject.
    s.bankFolder = caches + "/db";
    // Example: a Value of "cpa" gives bankPath <caches>/db/cpa.db and workingCopyPath
    // <caches>/downloadCache/Update_cpa/cpa.db.
    if (!record.isObject() || !isSafeName(record["Value"].stringValue())) return s;
    s.record = record;
    s.value = record["Value"].stringValue();
    s.bankPath = s.bankFolder + "/" + s.value + ".db";
    s.importFolder = caches + "/downloadCache/" + s.value;
    s.downloadFolder = caches + "/downloadCache/Update_" + s.value;
    s.packetFolder = s.downloadFolder + "/DBImagePacket";
    s.pictureFolder = caches + "/imgcache/" + s.value;
    s.workingCopyPath = s.downloadFolder + "/" + s.value + ".db";
    return s;
}

Subject SubjectHolder::current() {
    // The defaults win whenever they hold anything, even something that is no subject.
    os::Value record = os::UserDefaults::standardUserDefaults().objectForKey("saveAppName");
    if (record.isNone()) record = sessionSubject();
    return of(record);
}
