/*
 * Pending animation ends are kept as loop-clock times, each with a token that tells apart
 * animations ending at the same moment. `after` records the end and schedules the work on the main
 * run loop. The scheduled block erases its own entry before running `fn`, so `lastEnd` during `fn`
 * no longer counts it. `View::animate` applies changes at once and only delays the completion.
 */
#include "platform/ui/Animation.h"

#include <map>
#include <memory>
#include <string>

#include "platform/os/RunLoop.h"
#include "platform/ui/View.h"

namespace ui::animation {

namespace {
struct State {
    // A multimap, because several animations may end at the same time.
    std::multimap<double, std::uint64_t> ends;
    std::uint64_t next = 1;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void after(double seconds, std::function<void()> fn) {
    auto& loop = os::RunLoop::main();
    // A negative or zero duration records an end of now.
    double end = loop.now() + (seconds > 0 ? seconds : 0);
    auto token = state().next++;
    auto it = state().ends.emplace(end, token);
    (void)it;
    loop.after(seconds, [end, token, fn = std::move(fn)] {
        auto range = state().ends.equal_range(end);
        // The token picks this animation among those ending at the same time. After `reset` no
        // entry is found, but `fn` still runs.
        for (auto i = range.first; i != range.second; ++i)
            if (i->second == token) {
                state().ends.erase(i);
                break;
            }
        if (fn) fn();
    });
}

double lastEnd() {
    double now = os::RunLoop::main().now();
    auto& ends = state().ends;
    // Entries whose time has passed without firing belong to a loop that was reset.
    while (!ends.empty() && ends.begin()->first < now - 1e-9) ends.erase(ends.begin());
    return ends.empty() ? 0 : ends.rbegin()->first;
}

void reset() {
    // Only the end times are forgotten: blocks already scheduled on the loop still run.
    state().ends.clear();
}

}  // namespace ui::animation

namespace ui {

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion,
                   double delay) {
    if (animations) animations();
    // The completion always receives true, after duration plus delay.
    animation::after(duration + delay, [completion = std::move(completion)] {
        if (completion) completion(true);
    });
}

}  // namespace ui
