#pragma once
// Ctrl-C and termination for the programs that run until stopped: SIGINT and SIGTERM are
// blocked in every thread and taken by sigwait on one, instead of by a handler on whichever
// thread they happen to hit.
namespace os {

// Call before any thread starts, so that every thread inherits the mask.
void blockStopSignals();
// Waits until SIGINT or SIGTERM arrives (blocked first by blockStopSignals); returns it.
int waitForStopSignal();
// Runs the main run loop until a stop signal arrives.
void runMainLoopUntilStopSignal();

}  // namespace os
