#include "platform/os/CrashPoint.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace os::crashpoint {

namespace {

// Set before the work starts (by the test's child); a fixed buffer, so that reading it from a
// worker thread never meets a string being reallocated.
char gName[64];
std::atomic<bool> gSet{false};

}  // namespace

void reach(const char* name) {
    if (gSet.load(std::memory_order_acquire) && std::strcmp(name, gName) == 0) ::_exit(kExitStatus);
}

void setForTesting(const std::string& name) {
    gSet.store(false, std::memory_order_release);
    std::strncpy(gName, name.c_str(), sizeof gName - 1);
    gName[sizeof gName - 1] = 0;
    gSet.store(!name.empty(), std::memory_order_release);
}

}  // namespace os::crashpoint
