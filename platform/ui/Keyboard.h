#pragma once
// The on-screen keyboard: it rises when a text field or text view becomes first responder and
// goes down when none is. Observers hear each change twice, with the frames in window
// coordinates: as it starts (the phone's will-show and will-hide notifications) and, duration
// seconds later on the run loop, as it has ended (did-show, did-hide; finished set).
#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"

namespace ui {

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

struct KeyboardChange {
    Rect begin, end;
    double duration = 0.25;
    bool showing = false;   // rising (or staying up) rather than going down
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
    // The keyboard stays up for another field: observers hear it show again, as on the phone.
    static void showAgain();
    static void reset();
};

// The part of the screen (window coordinates) where a box floating over everything (an alert, the
// busy overlay) lies whole: below the status bar and above the keyboard while it is up (above the
// screen's foot while it is down), kMargin short of either.
struct FloatingRoom {
    static constexpr double kMargin = 8;
    double top = 0, bottom = 0;

    double height() const { return bottom - top; }
    // Where a box of height h meant to stand at y lies: risen just enough to end in the room, never
    // above its top (a box taller than the room keeps its top in sight).
    double place(double y, double h) const;
};
FloatingRoom floatingRoom();

class View;

// A form that makes room for the keyboard: while it is up for a field inside content, content's
// bounds move up (as a scroll would) just enough to show that field and button (the form's
// button, or the lowest of its buttons) above the keyboard. The field wins when both cannot show;
// content above top (its own coordinates) may go out of sight, never the field. Lasts while
// content lives.
void keepAboveKeyboard(const std::shared_ptr<View>& content, const std::shared_ptr<View>& button, double top = 0);

}  // namespace ui
