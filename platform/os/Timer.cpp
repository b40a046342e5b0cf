#include "platform/os/Timer.h"

namespace os {

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Fn fn) {
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(fn)));
    // The loop holds the timer until it is invalidated, as the phone's run loop retains its timers.
    auto self = t;
    auto tick = [self] {
        if (!self->valid_) return;
        if (!self->repeats_) {
            self->valid_ = false;
            self->id_ = 0;
        }
        auto keep = self;     // the action may invalidate and drop the last outside reference
        auto fn = keep->fn_;  // a copy: the action may invalidate, which clears fn_
        if (fn) fn(*keep);
        if (!keep->valid_) keep->fn_ = nullptr;
    };
    t->id_ = repeats ? RunLoop::main().every(interval, tick) : RunLoop::main().after(interval, tick);
    return t;
}

Timer::~Timer() = default;

void Timer::fire() {
    if (!valid_) return;
    auto keep = shared_from_this();
    auto fn = fn_;
    if (fn) fn(*this);
    if (!repeats_) invalidate();
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (id_) RunLoop::main().cancel(id_);
    id_ = 0;
    fn_ = nullptr;
}

}  // namespace os
