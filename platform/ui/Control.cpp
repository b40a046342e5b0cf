/*
 * Keeps a control's enabled, selected and highlighted flags and its list of targets. Each flag
 * setter returns early on an unchanged value and otherwise calls changed(). Each target holds an
 * event mask, an action and an optional owner held weakly. A touch that begins highlights an
 * enabled control; a touch that ends unhighlights it and fires touch-up-inside.
 */
#include "platform/ui/Control.h"

namespace ui {

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    changed();
}

void Control::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    changed();
}

void Control::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    changed();
}

// Example: highlighted and disabled give 1|2 = 3. Normal is 0, so it is never a set bit.
unsigned Control::state() const {
    unsigned s = StateNormal;
    if (highlighted_) s |= StateHighlighted;
    if (!enabled_) s |= StateDisabled;
    if (selected_) s |= StateSelected;
    return s;
}

void Control::addTarget(unsigned events, Action action) { targets_.push_back({{}, nullptr, false, events, std::move(action)}); }

// The raw pointer is taken at add time and serves only as removeTarget's key. If the owner has
// already expired, the key is null and the target never runs.
void Control::addTarget(const std::weak_ptr<const void>& owner, unsigned events, Action action) {
    targets_.push_back({owner, owner.lock().get(), true, events, std::move(action)});
}

// Only the given event bits are cleared. A target is dropped once it has no events left. Example:
// removing TouchDown from a TouchDown|TouchUpInside target leaves it firing on TouchUpInside.
// Targets without an owner have a null key, so removeTarget(nullptr) reaches them.
void Control::removeTarget(const void* owner, unsigned events) {
    for (auto& t : targets_)
        if (t.key == owner) t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

void Control::removeAllTargets() { targets_.clear(); }

bool Control::hasTargetsFor(unsigned events) const {
    for (auto& t : targets_)
        if ((t.events & events) && (!t.owned || !t.owner.expired())) return true;
    return false;
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = sharedSelf();
    // The targets are copied so an action can add or remove targets during dispatch. The locked
    // owner stays alive for the length of its action.
    auto targets = targets_;
    for (auto& t : targets) {
        if (!(t.events & events) || !t.action) continue;
        std::shared_ptr<const void> alive;
        if (t.owned) {
            alive = t.owner.lock();
            if (!alive) continue;
        }
        t.action(*this);
    }
}

void Control::touchUpInside() {
    if (!enabled_) return;
    sendActionsForControlEvents(TouchUpInside);
}

void Control::touchesBegan(const Touches&) {
    if (enabled_) setHighlighted(true);
}

// Touch-up-inside fires however the touch ended; touchUpInside alone skips a disabled control.
void Control::touchesEnded(const Touches&) {
    setHighlighted(false);
    touchUpInside();
}

void Control::describe(os::Value& out) const {
    View::describe(out);
    if (!enabled_) out.set("enabled", false);
    if (selected_) out.set("selected", true);
    if (highlighted_) out.set("highlighted", true);
    if (!keyEquivalent.empty()) out.set("keyEquivalent", keyEquivalent);
}

}  // namespace ui
