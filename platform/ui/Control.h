#pragma once
// A view that sends actions: enabled, selected and highlighted states and targets per event.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum ControlEvent : unsigned {
    TouchDown = 1 << 0,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    EditingDidEndOnExit = 1 << 19,
    AllTouchEvents = 0x0FFF,
    AllEditingEvents = 0x000F0000,
    AllEvents = 0xFFFFFFFF,
};

enum ControlState : unsigned { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

class Control : public View {
    QB_UI_VIEW_CLASS(Control)
public:
    using Action = std::function<void(Control& sender)>;
    using View::View;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    unsigned state() const;
    // The desktop key that taps the control where a finger could reach it ("ArrowLeft",
    // "ArrowRight"): the page-turn buttons of screens that turn pages.
    std::string keyEquivalent;

    // The action runs for any of the events; with an owner it runs only while the owner lives.
    void addTarget(unsigned events, Action action);
    void addTarget(const std::weak_ptr<const void>& owner, unsigned events, Action action);
    void removeTarget(const void* owner, unsigned events = AllEvents);
    void removeAllTargets();
    bool hasTargetsFor(unsigned events) const;
    // Runs the actions of the events (tests send touch-up-inside as a tap would).
    void sendActionsForControlEvents(unsigned events);

    // Input: a finger lifted inside the control.
    virtual void touchUpInside();
    void touchesBegan(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;

    void describe(os::Value& out) const override;

private:
    struct Target {
        std::weak_ptr<const void> owner;
        const void* key = nullptr;
        bool owned = false;
        unsigned events = 0;
        Action action;
    };
    std::vector<Target> targets_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
};

}  // namespace ui
