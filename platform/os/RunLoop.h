#pragma once
// The main thread's loop: posted tasks and timers, on a real clock in the app and a manual
// clock in tests (advance() fires what falls due without waiting).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace os {

class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    // The loop of the main thread. The first call fixes which thread is main.
    static RunLoop& main();
    static bool isMainThread();
    // Tests run each case on a fresh loop state; this forgets every task and timer and makes
    // the calling thread the main one.
    void reset(bool manualClock);

    // Any thread: queue a task for the next loop turn.
    void post(Task task);
    // Main thread or any: run fn once after delay seconds (0 = next turn after posted tasks).
    TimerId after(double delay, Task fn);
    // A timer that re-arms itself every interval seconds until cancelled.
    TimerId every(double interval, Task fn);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // Seconds on the loop's clock (monotonic; starts at 0 on a manual clock).
    double now() const;
    bool manualClock() const { return manual_; }

    // Manual clock: move time forward, firing everything that falls due in time order
    // (including timers that re-arm meanwhile) and the tasks they post.
    void advance(double seconds);

    // Runs posted tasks and due timers until pred() holds or timeout real seconds pass.
    // Returns pred()'s final value. Timers fire only when their time comes on the loop's clock.
    bool runUntil(const std::function<bool()>& pred, double timeout);
    // Runs whatever is ready now (posted tasks and due timers), without waiting.
    void drain();
    // Runs until stop() is called (the application's loop).
    void run();
    void stop();

    // Called once per loop turn after tasks ran; the renderer coalesces its updates here.
    void setTurnObserver(Task fn);
    // Any thread: queue a task for the end of the next turn, after its observer, for work the
    // screen need not wait for (a settings write must not hold back the tree the turn sends).
    void postAfterTurn(Task task);

private:
    RunLoop() = default;
    struct Timer {
        double due;
        double interval;  // 0 = one-shot
        Task fn;
    };
    bool runOneTurn(double realWaitSeconds);
    bool popReadyTask(Task& out);
    bool fireNextDueTimer(double upTo);
    double realNow() const;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> tasks_;
    std::deque<Task> afterTurn_;
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    bool manual_ = false;
    double manualNow_ = 0;
    bool stopped_ = false;
    Task turnObserver_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

}  // namespace os
