/*
 * A process-wide gate. One mutex guards the held flag and the tasks queued for release. release
 * clears the flag, wakes every waiter and starts the queued tasks, in order, on one detached
 * thread.
 */
#include "platform/os/StartGate.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace os::startGate {

namespace {
std::mutex gMutex;
std::condition_variable gOpened;
bool gHeld = false;
std::vector<std::function<void()>> gWaiting;

void start(std::vector<std::function<void()>> tasks) {
    if (tasks.empty()) return;
    std::thread([tasks = std::move(tasks)] {
        for (const auto& task : tasks) task();
    }).detach();
}
}  // namespace

void hold() {
    std::lock_guard lock(gMutex);
    gHeld = true;
}

void release() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(gMutex);
        // A release without a hold, or a second one, does nothing.
        if (!gHeld) return;
        gHeld = false;
        waiting.swap(gWaiting);
    }
    gOpened.notify_all();
    start(std::move(waiting));
}

void wait() {
    std::unique_lock lock(gMutex);
    // Returns on release or after kMaxWait, whichever comes first. The result is not checked, so a
    // timeout goes on as if the gate had opened.
    gOpened.wait_for(lock, kMaxWait, [] { return !gHeld; });
}

void whenOpen(std::function<void()> task) {
    {
        std::lock_guard lock(gMutex);
        if (gHeld) {
            gWaiting.push_back(std::move(task));
            return;
        }
    }
    start({std::move(task)});
}

}  // namespace os::startGate
