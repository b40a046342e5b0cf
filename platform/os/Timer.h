#pragma once
// A timer on the main run loop, one-shot or repeating, in the manner of the phone's timers.
#include <functional>
#include <memory>

#include "platform/os/RunLoop.h"

namespace os {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Fn = std::function<void(Timer&)>;

    // Scheduled on the main loop at once; the first firing comes after interval seconds.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Fn fn);
    ~Timer();

    // Runs the action now; a one-shot timer is then invalid, a repeating one keeps its schedule.
    void fire();
    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    Timer(double interval, bool repeats, Fn fn) : interval_(interval), repeats_(repeats), fn_(std::move(fn)) {}
    double interval_;
    bool repeats_;
    Fn fn_;
    bool valid_ = true;
    RunLoop::TimerId id_ = 0;
};

}  // namespace os
