/*
 * Keeps the state of three controls: Switch, Slider and SegmentedControl. Setters called from code
 * update state and call changed() but send no action. The user paths (touchUpInside, slideTo and
 * tapSegment) check that the control is enabled, set the state, then send ValueChanged. describe
 * adds each control's state to the base description.
 */
#include "platform/ui/Switch.h"

#include <algorithm>

namespace ui {

void Switch::setOn(bool on, bool) {
    // An unchanged value triggers no changed().
    if (on_ == on) return;
    on_ = on;
    changed();
}

void Switch::touchUpInside() {
    if (!isEnabled()) return;
    setOn(!on_);
    // The action is sent after the new state is set, so handlers read the toggled value.
    sendActionsForControlEvents(ValueChanged);
}

void Switch::describe(os::Value& out) const {
    Control::describe(out);
    out.set("on", on_);
}

void Slider::setValue(double v, bool) {
    // The upper bound max(min_, max_) keeps clamp valid when max is below min: with min 10 and max
    // 5, every value becomes 10.
    v = std::clamp(v, min_, std::max(min_, max_));
    if (v == value_) return;
    value_ = v;
    changed();
}

void Slider::setMinimumValue(double v) {
    min_ = v;
    // setValue already calls changed(), so narrowing the range can report twice.
    if (value_ < min_) setValue(min_);
    changed();
}

void Slider::setMaximumValue(double v) {
    max_ = v;
    if (value_ > max_) setValue(max_);
    changed();
}

void Slider::slideTo(double v) {
    if (!isEnabled()) return;
    setValue(v);
    // The clamped value is what handlers see.
    sendActionsForControlEvents(ValueChanged);
}

void Slider::describe(os::Value& out) const {
    Control::describe(out);
    out.set("value", value_);
    out.set("min", min_);
    out.set("max", max_);
}

SegmentedControl::SegmentedControl(std::vector<std::string> titles)
    : Control(Rect{0, 0, 70.0 * titles.size(), 44}), titles_(std::move(titles)), enabled_(titles_.size(), true) {}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, size_t index, bool) {
    // An index past the end appends.
    index = std::min(index, titles_.size());
    titles_.insert(titles_.begin() + static_cast<long>(index), title);
    enabled_.insert(enabled_.begin() + static_cast<long>(index), true);
    // A selection at or after the insertion point moves up one, so the same segment stays
    // selected: selected 2 with an insert at 1 becomes 3.
    if (selected_ >= static_cast<int>(index)) ++selected_;
    changed();
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    enabled_.clear();
    selected_ = kNoSegment;
    changed();
}

void SegmentedControl::setTitle(const std::string& title, size_t segment) {
    if (segment >= titles_.size()) return;
    titles_[segment] = title;
    changed();
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t segment) const {
    return segment < titles_.size() ? titles_[segment] : std::string();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // Anything out of range becomes no selection.
    if (index < kNoSegment || index >= static_cast<int>(titles_.size())) index = kNoSegment;
    selected_ = index;
    changed();
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool on, size_t segment) {
    // An out-of-range segment is ignored, but changed() still runs.
    if (segment < enabled_.size()) enabled_[segment] = on;
    changed();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(size_t segment) const {
    return segment < enabled_.size() && enabled_[segment];
}

void SegmentedControl::tapSegment(size_t segment) {
    // Tapping the selected segment, or a disabled one, sends no action.
    if (!isEnabled() || !isEnabledForSegmentAtIndex(segment) || static_cast<int>(segment) == selected_) return;
    setSelectedSegmentIndex(static_cast<int>(segment));
    sendActionsForControlEvents(ValueChanged);
}

void SegmentedControl::describe(os::Value& out) const {
    Control::describe(out);
    os::Value t = os::Value::array();
    for (auto& s : titles_) t.push_back(s);
    out.set("segments", t);
    out.set("selectedSegment", selected_);
}

}  // namespace ui
