#pragma once
// Work that waits for an animation to end: transitions, hides and completions run after the
// animation's duration on the main run loop, so tests can settle them with the manual clock.
#include <functional>

namespace ui::animation {

// Runs fn after seconds on the main loop and counts it as a running animation until then.
void after(double seconds, std::function<void()> fn);
// Loop-clock time at which the last running animation ends (0 when none runs).
double lastEnd();
// Forgets every running animation (a fresh test).
void reset();

}  // namespace ui::animation
