#include "platform/os/StartGate.h"

#include <condition_variable>
#include <mutex>

namespace os::startGate {

namespace {
std::mutex gMutex;
std::condition_variable gOpened;
bool gHeld = false;
}  // namespace

void hold() {
    std::lock_guard lock(gMutex);
    gHeld = true;
}

void release() {
    {
        std::lock_guard lock(gMutex);
        if (!gHeld) return;
        gHeld = false;
    }
    gOpened.notify_all();
}

void wait() {
    std::unique_lock lock(gMutex);
    gOpened.wait_for(lock, kMaxWait, [] { return !gHeld; });
}

}  // namespace os::startGate
