/*
 * A run loop for the main thread. One mutex guards the task queue, the after-turn queue, the timer
 * map and the clock state, and a condition variable wakes a sleeping loop whenever any of them
 * changes. Each turn runs the tasks queued when it began, then the timers due at its start, then
 * the turn observer if anything ran, then the after-turn tasks. Every callback runs with the mutex
 * released, so callbacks may post, schedule or cancel. In manual mode time moves only through
 * advance(), which jumps the clock to each timer's due time as it fires.
 */
#include "platform/os/RunLoop.h"

#include <atomic>
#include <cassert>
#include <limits>

namespace os {

namespace {
// Set by the first main() call and again by reset(); atomic because isMainThread may be asked from
// any thread.
std::atomic<std::thread::id> gMainThread{};
}

RunLoop& RunLoop::main() {
    // A function-local static is initialised once, even when several threads race here; the loop
    // is allocated and never deleted.
    static RunLoop* loop = [] {
        gMainThread = std::this_thread::get_id();
        return new RunLoop();
    }();
    return *loop;
}

bool RunLoop::isMainThread() {
    // Calls main() first, so the id is set before the comparison.
    main();
    return std::this_thread::get_id() == gMainThread.load();
}

void RunLoop::reset(bool manualClock) {
    std::deque<Task> oldTasks;
    std::map<TimerId, Timer> oldTimers;
    {
        std::lock_guard lock(mutex_);
        gMainThread = std::this_thread::get_id();
        oldTasks.swap(tasks_);
        // After-turn tasks are discarded along with the rest and never run.
        for (auto& t : afterTurn_) oldTasks.push_back(std::move(t));
        afterTurn_.clear();
        oldTimers.swap(timers_);
        manual_ = manualClock;
        manualNow_ = 0;
        stopped_ = false;
        turnObserver_ = nullptr;
        // Restarts the real clock near 0 for the new state.
        epoch_ = std::chrono::steady_clock::now();
    }
    // Destroyed outside the lock: captured objects may post while they die.
}

void RunLoop::postAfterTurn(Task task) {
    {
        std::lock_guard lock(mutex_);
        afterTurn_.push_back(std::move(task));
    }
    cv_.notify_all();
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    cv_.notify_all();
}

RunLoop::TimerId RunLoop::after(double delay, Task fn) {
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        double base = manual_ ? manualNow_ : realNow();
        // Negative delays count as 0: on a manual clock at 5, after(-1) and after(0) are both due
        // at 5.
        timers_[id] = Timer{base + (delay > 0 ? delay : 0), 0, std::move(fn)};
    }
    cv_.notify_all();
    return id;
}

RunLoop::TimerId RunLoop::every(double interval, Task fn) {
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        double base = manual_ ? manualNow_ : realNow();
        // A non-positive interval would spin the loop forever; the phone clamps it too.
        double step = interval > 0.0001 ? interval : 0.0001;
        timers_[id] = Timer{base + step, step, std::move(fn)};
    }
    cv_.notify_all();
    return id;
}

void RunLoop::cancel(TimerId id) {
    // Keeps the removed callback alive until the lock is released, so destroying its captures
    // cannot try to take the loop's non-recursive mutex again.
    Task dead;
    {
        std::lock_guard lock(mutex_);
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        dead = std::move(it->second.fn);
        timers_.erase(it);
    }
}

bool RunLoop::isScheduled(TimerId id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

double RunLoop::realNow() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count(); }

double RunLoop::now() const {
    std::lock_guard lock(mutex_);
    return manual_ ? manualNow_ : realNow();
}

bool RunLoop::popReadyTask(Task& out) {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    out = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

// Fires the earliest timer due at or before upTo (ties in the order they were made).
bool RunLoop::fireNextDueTimer(double upTo) {
    Task fn;
    {
        std::lock_guard lock(mutex_);
        auto best = timers_.end();
        // The strict < keeps the first of equal due times, and the map iterates in ascending id,
        // which follows creation order.
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due <= upTo && (best == timers_.end() || it->second.due < best->second.due)) best = it;
        }
        if (best == timers_.end()) return false;
        // The manual clock jumps to the timer's due time: during advance(10) from 0, a timer due
        // at 3 sees now() == 3.
        if (manual_ && best->second.due > manualNow_) manualNow_ = best->second.due;
        if (best->second.interval > 0) {
            fn = best->second.fn;  // stays armed
            // Re-armed from its due time rather than from now, so a late timer catches up: due 1,
            // interval 1, a turn starting at 2.5 fires it at 1 and 2, then it waits for 3.
            best->second.due += best->second.interval;
        } else {
            fn = std::move(best->second.fn);
            timers_.erase(best);
        }
    }
    fn();
    return true;
}

// One turn: every task posted so far, then the timers due now, the observer, and the tasks
// queued for after the turn. Returns whether anything ran.
bool RunLoop::runOneTurn(double realWaitSeconds) {
    bool ran = false;
    size_t pending, pendingAfter;
    {
        std::lock_guard lock(mutex_);
        // Counted first, so tasks posted by these tasks wait for the next turn.
        pending = tasks_.size();
    }
    for (size_t i = 0; i < pending; ++i) {
        Task t;
        if (!popReadyTask(t)) break;
        t();
        ran = true;
    }
    double current = now();
    // Fire only what was due when the turn began, so a re-arming zero-delay timer cannot starve tasks.
    for (int guard = 0; guard < 10000 && fireNextDueTimer(current); ++guard) ran = true;
    if (ran) {
        Task observer;
        {
            std::lock_guard lock(mutex_);
            observer = turnObserver_;
        }
        if (observer) observer();
    }
    {
        std::lock_guard lock(mutex_);
        pendingAfter = afterTurn_.size();  // what this turn queued too, not what those queue
    }
    for (size_t i = 0; i < pendingAfter; ++i) {
        Task t;
        {
            std::lock_guard lock(mutex_);
            if (afterTurn_.empty()) break;
            t = std::move(afterTurn_.front());
            afterTurn_.pop_front();
        }
        t();
        ran = true;
    }
    if (ran) return true;
    if (realWaitSeconds <= 0) return false;
    std::unique_lock lock(mutex_);
    double wait = realWaitSeconds;
    // Only real-clock timers shorten the sleep; manual-clock timers fall due only through
    // advance().
    if (!manual_) {
        for (auto& [id, t] : timers_) {
            double d = t.due - realNow();
            if (d < wait) wait = d;
        }
    }
    // Work that arrived or fell due while the lock was free makes the turn return, so the caller
    // runs it instead of sleeping.
    if (wait <= 0 || !tasks_.empty() || !afterTurn_.empty() || stopped_) return false;
    // Nothing due: sleep until a task, a timer or stop() comes (they all notify), not in slices.
    if (wait == std::numeric_limits<double>::infinity())
        cv_.wait(lock);
    else
        cv_.wait_for(lock, std::chrono::duration<double>(wait));
    return false;
}

void RunLoop::advance(double seconds) {
    assert(manual_ && "advance() needs the manual clock");
    double target;
    {
        std::lock_guard lock(mutex_);
        target = manualNow_ + (seconds > 0 ? seconds : 0);
    }
    // Posted tasks run before each timer, so a task posted by one timer runs before the next timer
    // due later in the window.
    for (;;) {
        Task t;
        while (popReadyTask(t)) t();
        if (!fireNextDueTimer(target)) break;
    }
    {
        std::lock_guard lock(mutex_);
        // Ends at target even when the last timer fired earlier.
        manualNow_ = target;
    }
    // A full turn afterwards runs the observer and the after-turn tasks, which the loop above does
    // not.
    drain();
}

void RunLoop::drain() {
    // Bounded: on the real clock a very fast repeating timer is always due again.
    for (int turns = 0; turns < 10000 && runOneTurn(0); ++turns) {
    }
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double timeout) {
    // The deadline is in real time even on a manual clock, whose timers this never advances.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        drain();
        if (pred()) return true;
        auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return pred();
        // Sleeps in slices of at most 0.05 s, so pred is checked again even when nothing notifies.
        runOneTurn(left < 0.05 ? left : 0.05);
    }
}

void RunLoop::run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                // Cleared on the way out, so run() can be entered again; a stop() before run()
                // makes it return at once.
                stopped_ = false;
                return;
            }
        }
        runOneTurn(std::numeric_limits<double>::infinity());
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    cv_.notify_all();
}

void RunLoop::setTurnObserver(Task fn) {
    std::lock_guard lock(mutex_);
    turnObserver_ = std::move(fn);
}

}  // namespace os
