#pragma once
// Background work that can wait for the first screen: a thread about to open a large library
// waits here first. Each dlopen holds the loader's TLS lock while it maps and binds, and every
// thread the process starts meanwhile waits for that lock: the renderer's request threads and the
// launch's own threads among them. Open unless something holds it; the renderer holds it from
// its start until its first screen is sent. Whoever needs the waiting work's result opens it, and
// no wait lasts longer than kMaxWait.
#include <chrono>
#include <functional>

namespace os::startGate {

inline constexpr std::chrono::milliseconds kMaxWait{1000};

// The renderer, at its start: later waits wait for release() (at most kMaxWait).
void hold();
// The first screen is out (or the renderer stopped), or a caller needs the waiting work now.
void release();
// Background threads, before they open a large library.
void wait();
// Background work that need not even start its thread before then: runs task on a thread of its
// own once the gate is open (at once when it is; else on release(), never on kMaxWait alone).
void whenOpen(std::function<void()> task);

}  // namespace os::startGate
