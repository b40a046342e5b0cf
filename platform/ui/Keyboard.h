#pragma once
// The on-screen keyboard: it rises when a text field or text view becomes first responder and
// goes down when none is. Observers hear each change twice, with the frames in window
// coordinates: as it starts (the phone's will-show and will-hide notifications) and, duration
// seconds later on the run loop, as it has ended (did-show, did-hide; finished set).
#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"

namespace ui {

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

struct KeyboardChange {
    Rect begin, end;
    double duration = 0.25;
    bool showing = false;  // rising (or staying up) rather than going down
    bool finished = false;  // the change has ended (did-show, did-hide)
};

class Keyboard {
public:
    using Observer = std::function<void(const KeyboardChange&)>;
    static constexpr double kHeight = 216;

    static bool isVisible();
    static Rect frame();  // off screen when hidden
    // The observer stays until removed by owner or until owner expires.
    static void addObserver(const std::weak_ptr<const void>& owner, Observer fn);
    static void removeObserver(const void* owner);

    // Called by the window when the first responder changes.
    static void setVisible(bool visible);
    static void reset();
};

}  // namespace ui
