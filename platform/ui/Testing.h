#pragma once
// Driving screens in unit tests, headless, with the manual clock. A failed step (no such view,
// a view that cannot be tapped) throws ui::testing::Failure, which the test reports.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
class AlertView;
class ActionSheet;
class BarButtonItem;
class Control;
class Label;
class PickerView;
class ScrollView;
class TableView;
class TextField;
class TextInput;
class SearchBar;
class SegmentedControl;
class Slider;
class WebView;
struct IndexPath;
class TableViewCell;
}  // namespace ui

namespace ui::testing {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A fresh world for one test: manual clock, a temporary app home, a key window of the phone's
// size, no alerts, keyboard down, empty storyboards. Put one in the test fixture.
class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    Window& window() { return *window_; }
    const std::shared_ptr<Window>& windowPtr() const { return window_; }
    // Makes vc the window's root (it appears) and settles its transitions.
    void show(const ViewController::Ptr& vc);
    // The screen and the window size points from now on (the pad's: Screen::kPadSize); the next
    // Environment starts on the phone's again. Screens and bars made before keep their size.
    void useScreen(Size size);

private:
    std::unique_ptr<os::TempHome> home_;
    std::shared_ptr<Window> window_;
};

// The run loop: posted tasks now; time forward on the manual clock; until running animations end.
void pump();
void wait(double seconds);
void settle();

// Finding views in the key window (or under root), front-most first, visible ones only.
// Text matches a label's or text view's text, a button's title, a text field's text or
// placeholder, a navigation title; exact unless contains is set.
View::Ptr findByText(const std::string& text, View* root = nullptr, bool contains = false);
std::vector<View::Ptr> findAllByText(const std::string& text, View* root = nullptr, bool contains = false);
View::Ptr findByTag(int tag, View* root = nullptr);
View::Ptr findByIdentifier(const std::string& identifier, View* root = nullptr);
template <class T>
std::shared_ptr<T> findByKind(View* root = nullptr, size_t index = 0);
std::vector<View::Ptr> findAll(const std::function<bool(const View&)>& pred, View* root = nullptr);
bool isVisible(const View& view);  // in a window, it and its ancestors shown
// The texts on screen, front-most last, for messages and quick checks.
std::vector<std::string> visibleTexts(View* root = nullptr);

// Tapping goes where the finger is: a tap at a point reaches the view the window's hit test
// gives there, as in the renderer. tap(view) taps at the centre of the view's visible part and
// first checks that the touch would land on the view (or inside it, or fall through views that
// take no touches to an ancestor of it) and not under the keyboard; else it throws a Failure
// naming what lies on top.
void tap(View& view);
void tap(const std::string& text);  // the front-most view showing text
void tapIdentifier(const std::string& identifier);
void tapAt(Point windowPoint);  // whatever is there gets it (fails under the keyboard)
void tap(BarButtonItem& item);  // an item of a navigation bar or toolbar
void tapBack();                 // the front-most bar's back item ("返回" left item or back button)
// What a tap at windowPoint reaches (null when nothing takes touches there).
View* viewAt(Point windowPoint);
// The centre, in window points, of the part of view not clipped by the window or by its
// clipping ancestors; nullopt when nothing of it is left.
std::optional<Point> centreOf(const View& view);
// Empty when a tap at the view's centre reaches it; else why not, naming what lies on top (or
// the keyboard).
std::string whyNotTappable(const View& view);
// Whether a label's text does not fit its bounds: cut at the width, the height or the line limit
// (a label that shrinks its font to fit never is).
bool isCutOff(const Label& label);
// A one-line description of a view for messages: kind, id, text, tag, identifier, controller.
std::string describe(const View& view);
void longPress(View& view, double seconds = 1.0);
void swipe(View& view, unsigned direction);

// Typing into a field or text view, a character at a time (a tap gives it the keyboard first),
// and the return key.
void type(TextInput& input, const std::string& text);
void type(SearchBar& bar, const std::string& text);
void clearAndType(TextInput& input, const std::string& text);
void pressReturn(TextInput& input);
// The page's Tab key (Shift+Tab with back): the next field in screen order that a finger could
// reach but for the keyboard takes the keyboard; from none, the first (the last).
void pressTab(bool back = false);
// The page's Esc: the field holding the keyboard gives it up (unless it refuses, as on the page).
void pressEscape();
void search(SearchBar& bar, const std::string& text);  // types and presses the search key

// Controls.
void toggle(View& aSwitch);
void slide(Slider& slider, double value);
void chooseSegment(SegmentedControl& control, size_t segment);
void pick(PickerView& picker, int row, int component = 0);

// The photo picker on screen takes a file as if the user had chosen it in the page; its checks
// run (on their worker) and the picker shows the outcome. False when no picker waits for a file.
bool pickImage(const std::vector<std::uint8_t>& bytes);

// The visible controllers.
ViewController::Ptr topViewController();  // the top of what the window shows

}  // namespace ui::testing

namespace ui::testing {
template <class T>
std::shared_ptr<T> findByKind(View* root, size_t index) {
    auto all = findAll([](const View& v) { return dynamic_cast<const T*>(&v) != nullptr; }, root);
    if (index >= all.size()) return nullptr;
    return std::dynamic_pointer_cast<T>(all[index]);
}
}  // namespace ui::testing

namespace ui::testing {

// Alerts and action sheets: the front-most one, and pressing its button by title (a tap where
// the alert's button shows).
std::shared_ptr<AlertView> visibleAlert();  // null when none is shown
std::string visibleAlertMessage();          // "" when none is shown
void pressAlertButton(const std::string& title);
void pressActionSheetButton(const std::string& title);

// Tables: the row's cell (scrolled into view first) and a tap at the row's centre (scrolled so
// the centre is visible and not covered, when scrolling can do it).
std::shared_ptr<TableViewCell> cellAt(TableView& table, int row, int section = 0);
void chooseRow(TableView& table, int row, int section = 0);
// Swipe, then the delete button (in editing mode: the editing control's delete button).
void deleteRow(TableView& table, int row, int section = 0);

// Scroll views: a finger drag moving the offset by delta (positive x goes to the next page),
// released with an optional flick speed; settles the deceleration unless told not to.
void drag(ScrollView& sv, Point delta, Point velocity = {}, bool settleDeceleration = true);

}  // namespace ui::testing
