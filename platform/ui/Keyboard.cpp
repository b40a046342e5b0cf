/*
 * Holds the keyboard's state in one static: the visible flag, the observers and a reset
 * generation. The frame comes from the screen bounds. Each change is reported twice: once at once,
 * and once more after its duration through a delayed dispatch, with finished set. The file also
 * works out the room left for floating boxes, and keepAboveKeyboard moves a form's bounds on the
 * un-finished reports.
 */
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <vector>

#include "platform/os/Dispatch.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
struct Entry {
    // The weak owner lets an entry lapse with its owner, while key keeps the raw pointer so
    // removeObserver can still match it.
    std::weak_ptr<const void> owner;
    const void* key;
    Keyboard::Observer fn;
};
struct State {
    bool visible = false;
    std::vector<Entry> observers;
    // Counts resets, so that a did- report of an earlier test never arrives.
    unsigned generation = 0;
};
State& state() {
    static State s;
    return s;
}
// Shown on a 480-point-high screen the frame's y is 480-216 = 264; hidden it starts at 480, just
// below the screen.
Rect frameFor(bool visible) {
    Size s = Screen::bounds().size;
    return {0, visible ? s.height - Keyboard::kHeight : s.height, s.width, Keyboard::kHeight};
}
}  // namespace

bool Keyboard::isVisible() { return state().visible; }
Rect Keyboard::frame() { return frameFor(state().visible); }

void Keyboard::addObserver(const std::weak_ptr<const void>& owner, Observer fn) {
    // No check for duplicates: an owner added twice hears each change twice.
    state().observers.push_back({owner, owner.lock().get(), std::move(fn)});
}

void Keyboard::removeObserver(const void* owner) {
    auto& obs = state().observers;
    std::erase_if(obs, [owner](const Entry& e) { return e.key == owner; });
}

namespace {
void report(const KeyboardChange& change) {
    // Walks a copy so an observer may add or remove observers while it is being told; entries
    // whose owners expired are pruned afterwards.
    auto copy = state().observers;
    for (auto& e : copy) {
        auto alive = e.owner.lock();
        if (alive && e.fn) e.fn(change);
    }
    std::erase_if(state().observers, [](const Entry& e) { return e.owner.expired(); });
}
}  // namespace

void Keyboard::setVisible(bool visible) {
    if (state().visible == visible) return;
    // The begin frame is taken from the old state, before visible flips.
    KeyboardChange change{frameFor(state().visible), frameFor(visible), 0.25, visible};
    state().visible = visible;
    report(change);
    change.finished = true;
    // The generation is captured so that a reset before the delay ends silences this finished
    // report.
    os::dispatch::asyncAfter(change.duration, [change, generation = state().generation] {
        if (generation == state().generation) report(change);
    });
}

void Keyboard::showAgain() {
    if (!state().visible) return setVisible(true);
    // Begin and end are the same frame, since the keyboard does not move.
    KeyboardChange change{frame(), frame(), 0.25, true};
    report(change);
    change.finished = true;
    os::dispatch::asyncAfter(change.duration, [change, generation = state().generation] {
        if (generation == state().generation) report(change);
    });
}

// Example: top 20, bottom 256, y 200, h 100 gives min(200, 156) = 156; with h 300 the max puts it
// at 20.
double FloatingRoom::place(double y, double h) const { return std::max(top, std::min(y, bottom - h)); }

FloatingRoom floatingRoom() {
    // With no key window the room is measured on a 320 by 480 screen.
    Rect screen = Window::keyWindow() ? Window::keyWindow()->bounds() : Rect{0, 0, 320, 480};
    double foot = Keyboard::isVisible() ? Keyboard::frame().y() : screen.height();
    return {.top = Screen::kStatusBarHeight, .bottom = foot - FloatingRoom::kMargin};
}

void keepAboveKeyboard(const std::shared_ptr<View>& content, const std::shared_ptr<View>& button, double top) {
    std::weak_ptr<View> weakContent = content, weakButton = button;
    Keyboard::addObserver(content, [weakContent, weakButton, top](const KeyboardChange& change) {
        auto c = weakContent.lock();
        if (!c || change.finished) return;
        double lift = 0;
        auto* w = c->window();
        auto field = w ? w->firstResponder() : nullptr;
        if (change.showing && field && field->isDescendantOfView(c.get()) && c->superview()) {
            constexpr double kMargin = 8;
            // Where content's top lies in the window, and how far content must rise to show a rect
            // of it (content's coordinates, which its bounds do not move).
            double origin = c->superview()->convertRectToView(c->frame(), nullptr).y();
            double keyboardTop = change.end.y();
            // How far content must rise so that r's bottom plus the margin meets the keyboard's
            // top: origin 64, maxY 300, keyboard at 264 gives 108.
            auto rise = [&](Rect r) { return origin + r.maxY() + kMargin - keyboardTop; };
            Rect f = field->convertRectToView(field->bounds(), c.get());
            lift = 0;
            if (auto b = weakButton.lock(); b && b->isDescendantOfView(c.get())) {
                Rect r = b->convertRectToView(b->bounds(), c.get());
                // The button's rise is capped so that the field's top never goes above top plus
                // the margin.
                lift = std::min(rise(r), f.y() - top - kMargin);
            }
            // The field's own rise always wins, and lift never goes below zero.
            lift = std::max({0.0, lift, rise(f)});
        }
        Rect b = c->bounds();
        // When hiding, or with no field inside, lift stays 0 and content's bounds return to the
        // top.
        if (b.y() != lift) c->setBounds({{b.x(), lift}, b.size});
    });
}

void Keyboard::reset() {
    unsigned next = state().generation + 1;
    // Clears the observers and visibility but carries the generation forward, so delayed reports
    // from before the reset are dropped.
    state() = State{};
    state().generation = next;
}

}  // namespace ui
