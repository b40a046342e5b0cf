#pragma once
// An on/off switch; a tap flips it and sends value-changed.
#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
    QB_UI_VIEW_CLASS(Switch)
public:
    Switch() : Control(Rect{0, 0, 79, 27}) {}
    explicit Switch(Rect frame) : Control(Rect{frame.origin, {79, 27}}) {}
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    void touchUpInside() override;
    void describe(os::Value& out) const override;
    Color onTintColor;

private:
    bool on_ = false;
};

// A horizontal slider between a minimum and a maximum; continuous sliders send value-changed
// while dragged.
class Slider : public Control {
    QB_UI_VIEW_CLASS(Slider)
public:
    using Control::Control;
    double value() const { return value_; }
    void setValue(double v, bool animated = false);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v);
    double maximumValue() const { return max_; }
    void setMaximumValue(double v);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool on) { continuous_ = on; }
    // Input: the thumb dragged to a value (clamped), then value-changed.
    void slideTo(double v);
    void describe(os::Value& out) const override;

private:
    double value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true;
};

// Segments with titles; choosing one sends value-changed.
class SegmentedControl : public Control {
    QB_UI_VIEW_CLASS(SegmentedControl)
public:
    static constexpr int kNoSegment = -1;
    SegmentedControl() = default;
    explicit SegmentedControl(std::vector<std::string> titles);
    size_t numberOfSegments() const { return titles_.size(); }
    void insertSegmentWithTitle(const std::string& title, size_t index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, size_t segment);
    std::string titleForSegmentAtIndex(size_t segment) const;
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    void setEnabledForSegmentAtIndex(bool on, size_t segment);
    bool isEnabledForSegmentAtIndex(size_t segment) const;
    Color tintColor;
    // Input: a tap on a segment.
    void tapSegment(size_t segment);
    void describe(os::Value& out) const override;

private:
    std::vector<std::string> titles_;
    std::vector<bool> enabled_;
    int selected_ = kNoSegment;
};

}  // namespace ui
