/*
 * Blocks SIGINT and SIGTERM through the thread's signal mask and takes them synchronously with
 * sigwait. runMainLoopUntilStopSignal waits on a detached thread and then stops the main loop.
 */
#include "platform/os/StopSignals.h"

#include <csignal>
#include <thread>

#include "platform/os/RunLoop.h"

namespace os {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void blockStopSignals() {
    sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForStopSignal() {
    sigset_t set = stopSignals();
    int sig = 0;
    sigwait(&set, &sig);
    return sig;
}

void runMainLoopUntilStopSignal() {
    std::thread([] {
        waitForStopSignal();
        // Posted as a task, so tasks queued before it still run before the loop returns.
        RunLoop::main().post([] { RunLoop::main().stop(); });
    }).detach();
    RunLoop::main().run();
}

}  // namespace os
