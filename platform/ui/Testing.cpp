/*
 * Drives the UI in tests as a user would. Environment resets shared state (run loop, animations,
 * keyboard, storyboards, application, screen) and makes a key window, which most helpers need.
 * pump, wait and settle advance the main run loop and then lay out the key window. The finders
 * walk the visible view tree front to back. Actions such as tap first check that a finger could
 * reach the view's centre, through visibility, clipping, the keyboard and a hit test, then deliver
 * the event and pump. Every failure is thrown as Failure with a description of the view.
 */
#include "platform/ui/Testing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <sstream>

#include "platform/os/Dispatch.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"

namespace ui::testing {

namespace {

// Returns the given root, or else the key window; it throws when there is neither, which happens
// before an Environment or window exists.
View* rootOr(View* root) {
    if (root) return root;
    auto w = Window::keyWindow();
    if (!w) throw Failure("no key window: make an Environment or a window first");
    return w.get();
}

// Lays out only the key window and does nothing without one.
void layoutWindow() {
    if (auto w = Window::keyWindow()) w->layoutIfNeeded();
}

// Walks up from v to the first view that has a view controller and returns that controller's
// demangled class name, or the raw typeid name if demangling fails. Returns an empty string when
// no ancestor has a controller. The demangled buffer is malloc'd, hence free.
std::string controllerName(const View& v) {
    for (const View* a = &v; a; a = a->superview())
        if (auto* vc = a->viewController()) {
            int status = 0;
            char* n = abi::__cxa_demangle(typeid(*vc).name(), nullptr, nullptr, &status);
            std::string out = status == 0 && n ? n : typeid(*vc).name();
            std::free(n);
            return out;
        }
    return "";
}

// Builds kind#id, then a label's text or a button's title in quotes, the tag if non-zero, the
// identifier in single quotes, and the owning controller's class.
std::string describeView(const View& v) {
    std::ostringstream s;
    s << v.kind() << "#" << v.viewId();
    if (auto* l = dynamic_cast<const Label*>(&v)) s << " \"" << l->text() << "\"";
    if (auto* b = dynamic_cast<const Button*>(&v)) s << " \"" << b->currentTitle() << "\"";
    if (v.tag()) s << " tag " << v.tag();
    if (!v.identifier().empty()) s << " '" << v.identifier() << "'";
    auto vc = controllerName(v);
    if (!vc.empty()) s << " in " << vc;
    return s.str();
}

// The texts a view shows.
std::vector<std::string> textsOf(const View& v) {
    // Only the first matching kind counts. A text field reports both its text and its placeholder,
    // and a segmented control reports every segment title.
    if (auto* l = dynamic_cast<const Label*>(&v)) {
        // A button's title label stands for its button.
        if (auto* b = dynamic_cast<const Button*>(v.superview()); b && &b->titleLabel() == l) return {};
        return {l->text()};
    }
    if (auto* b = dynamic_cast<const Button*>(&v)) return {b->currentTitle()};
    if (auto* f = dynamic_cast<const TextField*>(&v)) return {f->text(), f->placeholder()};
    if (auto* t = dynamic_cast<const TextView*>(&v)) return {t->text()};
    if (auto* s = dynamic_cast<const SegmentedControl*>(&v)) {
        std::vector<std::string> out;
        for (size_t i = 0; i < s->numberOfSegments(); ++i) out.push_back(s->titleForSegmentAtIndex(i));
        return out;
    }
    return {};
}

// Hidden or near-transparent views (alpha at most 0.01) are skipped together with their whole
// subtree. Subviews are visited last to first and before their parent, so out lists the frontmost,
// deepest views first; the find helpers take front() for that reason. A view whose sharedSelf is
// null is left out.
void collect(View& v, const std::function<bool(const View&)>& pred, std::vector<View::Ptr>& out) {
    if (v.isHidden() || v.alpha() <= 0.01) return;
    const auto& subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) collect(**it, pred, out);
    if (pred(v))
        if (auto p = v.sharedSelf()) out.push_back(p);
}

// Throws if there is no window or no view accepts the touch, then pumps so work queued by the
// handlers runs.
void deliverTap(Point p) {
    auto w = Window::keyWindow();
    if (!w) throw Failure("no key window");
    if (!w->deliverTap(p)) throw Failure("nothing takes touches there");
    pump();
}

}  // namespace

// Shared state is reset before the window is made, so each test starts on a phone-sized screen at
// scale 2 with a fresh temporary home and a key window.
Environment::Environment() {
    AlertView::forgetAllShown();
    os::RunLoop::main().reset(true);
    animation::reset();
    Keyboard::reset();
    Storyboard::resetAll();
    Application::sharedApplication().reset();
    WebEngine::setShared(nullptr);
    Screen::setBounds({{0, 0}, Screen::kPhoneSize});
    Screen::setScale(2);
    home_ = std::make_unique<os::TempHome>();
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
}

// The root controller is dropped before the window is released. The same shared state is then
// reset again, along with the image cache, so nothing leaks into the next test.
Environment::~Environment() {
    AlertView::forgetAllShown();
    window_->close();
    window_->setRootViewController(nullptr);
    window_.reset();
    os::RunLoop::main().reset(true);
    animation::reset();
    Keyboard::reset();
    Storyboard::resetAll();
    Application::sharedApplication().reset();
    Image::clearCache();
}

// The window is resized to the new screen bounds so that layout uses them.
void Environment::useScreen(Size size) {
    Screen::setBounds({{0, 0}, size});
    window_->setFrame(Screen::bounds());
}

// settle lets any presentation animations finish before the test looks at the screen.
void Environment::show(const ViewController::Ptr& vc) {
    window_->setRootViewController(vc);
    settle();
}

void pump() {
    os::RunLoop::main().drain();
    layoutWindow();
}

void wait(double seconds) {
    os::RunLoop::main().advance(seconds);
    layoutWindow();
}

// Each round drains queued work; if an animation ends later than now, it moves the clock to that
// end. The loop repeats because draining can start new animations, and stops at 1000 rounds.
// Example: now 0 with an animation ending at 0.3 advances 0.3, drains again, and stops once
// nothing ends later.
void settle() {
    auto& loop = os::RunLoop::main();
    for (int guard = 0; guard < 1000; ++guard) {
        loop.drain();
        double end = animation::lastEnd();
        if (end <= loop.now()) break;
        loop.advance(end - loop.now());
    }
    layoutWindow();
}

// The window is laid out first so that hidden flags and frames are current when the tree is
// walked.
std::vector<View::Ptr> findAll(const std::function<bool(const View&)>& pred, View* root) {
    layoutWindow();
    std::vector<View::Ptr> out;
    collect(*rootOr(root), pred, out);
    return out;
}

// With contains, a match is a substring of any text the view shows; without it, a match must be
// equal.
std::vector<View::Ptr> findAllByText(const std::string& text, View* root, bool contains) {
    return findAll(
        [&](const View& v) {
            for (auto& t : textsOf(v))
                if (contains ? t.find(text) != std::string::npos : t == text) return !t.empty() || text.empty();
            return false;
        },
        root);
}

// Returns the frontmost, deepest match, in the order that collect builds.
View::Ptr findByText(const std::string& text, View* root, bool contains) {
    auto all = findAllByText(text, root, contains);
    return all.empty() ? nullptr : all.front();
}

View::Ptr findByTag(int tag, View* root) {
    auto all = findAll([tag](const View& v) { return v.tag() == tag; }, root);
    return all.empty() ? nullptr : all.front();
}

View::Ptr findByIdentifier(const std::string& identifier, View* root) {
    auto all = findAll([&](const View& v) { return v.identifier() == identifier; }, root);
    return all.empty() ? nullptr : all.front();
}

// Checks only that the view is in a window and that no view up the chain is hidden or
// near-transparent; frames and clipping are left to centreOf.
bool isVisible(const View& view) {
    if (!view.window()) return false;
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    return true;
}

// Lists the non-empty texts front to back, with a text field giving both its text and its
// placeholder.
std::vector<std::string> visibleTexts(View* root) {
    std::vector<std::string> out;
    for (auto& v : findAll([](const View& v) { return !textsOf(v).empty(); }, root))
        for (auto& t : textsOf(*v))
            if (!t.empty()) out.push_back(t);
    return out;
}

std::string describe(const View& view) { return describeView(view); }

// Empty labels and labels that shrink their font never count as cut off. A one-line label is
// compared by measured width with half a point of slack; other labels use the truncated flag of a
// full text layout.
bool isCutOff(const Label& label) {
    layoutWindow();
    if (label.text().empty() || label.adjustsFontSizeToFitWidth) return false;
    Rect b = label.bounds();
    if (label.numberOfLines() == 1) return TextMeasure::lineWidth(label.text(), label.font()) > b.width() + 0.5;
    return TextMeasure::layout(label.text(), label.font(), b.width(), b.height(), label.numberOfLines(), label.lineBreakMode())
        .truncated;
}

View* viewAt(Point windowPoint) {
    layoutWindow();
    auto w = Window::keyWindow();
    if (!w) throw Failure("no key window");
    return w->hitTest(windowPoint);
}

// Converts the bounds to window coordinates and clips them to the window and to each clipping
// ancestor. Example: a view spanning x 0–100 under an ancestor clipping to x 50–320 keeps x
// 50–100, giving x 75. Returns nullopt when the view has no window or nothing is left after
// clipping.
std::optional<Point> centreOf(const View& view) {
    layoutWindow();
    auto* w = view.window();
    if (!w) return std::nullopt;
    Rect r = view.convertRectToView(view.bounds(), nullptr);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    auto clipTo = [&](Rect c) {
        x0 = std::max(x0, c.minX()), y0 = std::max(y0, c.minY());
        x1 = std::min(x1, c.maxX()), y1 = std::min(y1, c.maxY());
    };
    clipTo(w->bounds());
    for (const View* a = view.superview(); a && a != w; a = a->superview())
        if (a->clipsToBounds()) clipTo(a->convertRectToView(a->bounds(), nullptr));
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return Point{(x0 + x1) / 2, (y0 + y1) / 2};
}

namespace {
// Why a finger at the view's centre would not reach it, leaving the keyboard aside.
std::string whyNotReached(const View& view, Point p) {
    View* hit = view.window()->hitTest(p);
    std::ostringstream at;
    at << " (" << p.x << ", " << p.y << ")";
    if (!hit) return describeView(view) + ": nothing takes touches at its centre" + at.str();
    // The touch reaches the view when the hit view is the view itself or one of its subviews.
    if (hit == &view || hit->isDescendantOfView(&view)) return "";
    if (view.isDescendantOfView(hit)) {
        // Falls through to an ancestor only because the views between take no touches, not
        // because the centre lies outside one of them.
        bool passes = false, inside = true;
        // Walks from the view up to, but not including, the hit ancestor, noting whether any view
        // on the way takes no touches and whether the centre lies inside each one.
        for (const View* v = &view; v && v != hit; v = v->superview()) {
            if (!v->isUserInteractionEnabled()) passes = true;
            if (!v->pointInside(v->convertPointFromView(p, nullptr))) inside = false;
        }
        if (passes && inside) return "";
        if (!inside)
            return describeView(view) + ": its centre" + at.str() + " lies outside an ancestor's bounds, so " +
                   describeView(*hit) + " gets the touch";
    }
    // Every other case is reported as covered, including an interactive ancestor that takes the
    // touch itself.
    return describeView(view) + ": its centre" + at.str() + " is covered by " + describeView(*hit);
}
}  // namespace

// Returns an empty string when a tap at the centre would reach the view. Otherwise it gives the
// first reason found, checking in order: not on screen, clipped away, under the keyboard, covered.
std::string whyNotTappable(const View& view) {
    layoutWindow();
    if (!isVisible(view)) return describeView(view) + " is not on screen";
    auto c = centreOf(view);
    if (!c) return describeView(view) + " is outside the window or clipped away";
    // The keyboard lies over the window while it is up: a finger there types instead.
    if (Keyboard::isVisible() && Keyboard::frame().contains(*c)) {
        std::ostringstream at;
        at << " (" << c->x << ", " << c->y << ")";
        return describeView(view) + ": its centre" + at.str() + " lies under the keyboard";
    }
    return whyNotReached(view, *c);
}

// Only a text input holding first responder is resigned; anything else throws.
void pressEscape() {
    auto w = Window::keyWindow();
    auto input = w ? w->firstResponder() : nullptr;
    if (!input || !input->isTextInput()) throw Failure("Esc: no field has the keyboard");
    input->resignFirstResponder();
    pump();
}

// Candidate fields are enabled text inputs whose centre a finger could reach; the keyboard is
// ignored because it would cover fields below it.
void pressTab(bool back) {
    layoutWindow();
    auto w = Window::keyWindow();
    if (!w) throw Failure("no key window");
    // The fields a finger could reach but for the keyboard, top to bottom, then left to right.
    struct Field {
        View::Ptr view;
        Point at;
    };
    std::vector<Field> fields;
    for (auto& v : findAll([](const View& v) { return v.isTextInput(); })) {
        auto* c = dynamic_cast<const Control*>(v.get());
        if (c && !c->isEnabled()) continue;
        auto centre = centreOf(*v);
        if (!centre || !whyNotReached(*v, *centre).empty()) continue;
        // The field's top-left corner in window coordinates is used for ordering.
        Point at = v->convertRectToView(v->bounds(), nullptr).origin;
        fields.push_back({v, at});
    }
    if (fields.empty()) throw Failure("Tab: no field on screen");
    // Corners within 2 points vertically count as one row and are ordered by x. Example: a field
    // at (200, 100) and one at (10, 101) share a row, so the one at x 10 comes first.
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) {
        return std::abs(a.at.y - b.at.y) > 2 ? a.at.y < b.at.y : a.at.x < b.at.x;
    });
    auto current = w->firstResponder();
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.view == current; });
    // The order wraps around. With no current field, Tab picks the first field and back-Tab the
    // last. Example: 3 fields, current index 0, back gives (0 + 2) % 3 = 2.
    size_t next = it == fields.end() ? (back ? fields.size() - 1 : 0)
                                     : (static_cast<size_t>(it - fields.begin()) + (back ? fields.size() - 1 : 1)) % fields.size();
    auto* input = dynamic_cast<TextInput*>(fields[next].view.get());
    if (!input || !input->takeKeyboard()) throw Failure("Tab: " + describeView(*fields[next].view) + " did not take the keyboard");
    pump();
}

// Taps at the centre only after whyNotTappable finds nothing in the way.
void tap(View& view) {
    auto why = whyNotTappable(view);
    if (!why.empty()) throw Failure("cannot tap " + why);
    deliverTap(*centreOf(view));
}

// The failure lists every visible text, to show what the screen offered instead.
void tap(const std::string& text) {
    auto v = findByText(text);
    if (!v) {
        std::string shown;
        for (auto& t : visibleTexts()) shown += " \"" + t + "\"";
        throw Failure("no view shows \"" + text + "\"; on screen:" + shown);
    }
    tap(*v);
}

void tapIdentifier(const std::string& identifier) {
    auto v = findByIdentifier(identifier);
    if (!v) throw Failure("no visible view has the identifier '" + identifier + "'");
    tap(*v);
}

void tapAt(Point windowPoint) {
    // Refuses points under the keyboard; otherwise any point is tried as given, without a
    // reachability check.
    if (Keyboard::isVisible() && Keyboard::frame().contains(windowPoint)) throw Failure("the keyboard lies there");
    deliverTap(windowPoint);
}

// Finds the frontmost visible navigation bar or toolbar that shows the item, then taps the item's
// view there; that view is non-null because the search matched on it.
void tap(BarButtonItem& item) {
    auto views = findAll([&](const View& v) {
        if (auto* bar = dynamic_cast<const NavigationBar*>(&v)) return static_cast<bool>(bar->viewForItem(&item));
        if (auto* tb = dynamic_cast<const Toolbar*>(&v)) return static_cast<bool>(tb->viewForItem(&item));
        return false;
    });
    if (views.empty()) throw Failure("the bar item \"" + item.title() + "\" is not on a visible bar");
    View::Ptr shown;
    if (auto* bar = dynamic_cast<NavigationBar*>(views.front().get())) shown = bar->viewForItem(&item);
    if (auto* tb = dynamic_cast<Toolbar*>(views.front().get())) shown = tb->viewForItem(&item);
    tap(*shown);
}

namespace {
// The view a bar shows for going back: the back button, or a left item saying "返回".
View::Ptr backItemView(const NavigationBar& bar) {
    // A real back button wins; otherwise a left item of the top item whose title matches is used.
    if (auto b = bar.backButtonView()) return b;
    auto* top = bar.topItem();
    if (!top) return nullptr;
    for (auto& i : top->leftBarButtonItems())
        if (i->title() == "返回")
            if (auto v = bar.viewForItem(i.get())) return v;
    return nullptr;
}
}  // namespace

// Taps the back item of the frontmost navigation bar that has one.
void tapBack() {
    auto bars = findAll([](const View& v) {
        auto* bar = dynamic_cast<const NavigationBar*>(&v);
        return bar && backItemView(*bar);
    });
    if (bars.empty()) throw Failure("no visible navigation bar has a back item");
    tap(*backItemView(static_cast<NavigationBar&>(*bars.front())));
}

// Uses no hit test. It climbs from the view through its ancestors, and the first long-press
// recogniser that may begin and needs no longer than seconds gets Began then Ended at the view's
// centre.
void longPress(View& view, double seconds) {
    if (!isVisible(view)) throw Failure("cannot press " + describeView(view) + ": it is not on screen");
    Point p = view.convertPointToView(view.bounds().center(), nullptr);
    for (View* v = &view; v; v = v->superview())
        for (auto& g : v->gestureRecognizers()) {
            auto* lp = dynamic_cast<LongPressGestureRecognizer*>(g.get());
            if (!lp || !lp->shouldBegin() || lp->minimumPressDuration > seconds) continue;
            // Holding this copy keeps the recogniser alive while it delivers, even if a handler
            // removes it from its view.
            auto keep = g;
            lp->deliver(GestureState::Began, p);
            lp->deliver(GestureState::Ended, p);
            pump();
            return;
        }
    throw Failure("no long-press recogniser takes a press on " + describeView(view));
}

// direction is a bit mask: a recogniser matches when it shares any bit with it. Only Ended is
// delivered, at the view's centre.
void swipe(View& view, unsigned direction) {
    if (!isVisible(view)) throw Failure("cannot swipe " + describeView(view) + ": it is not on screen");
    Point p = view.convertPointToView(view.bounds().center(), nullptr);
    for (View* v = &view; v; v = v->superview())
        for (auto& g : v->gestureRecognizers()) {
            auto* s = dynamic_cast<SwipeGestureRecognizer*>(g.get());
            if (!s || !s->shouldBegin() || !(s->direction & direction)) continue;
            auto keep = g;
            s->deliver(GestureState::Ended, p);
            pump();
            return;
        }
    throw Failure("no swipe recogniser takes that swipe on " + describeView(view));
}

// Tapping the field is how it gets the keyboard, so a covered field fails here. Text goes in as
// one insertText call per piece returned by splitCharacters.
void type(TextInput& input, const std::string& text) {
    View& view = input.textInputView();
    if (!view.isFirstResponder()) {
        tap(view);
        if (!view.isFirstResponder()) throw Failure(describeView(view) + " did not take the keyboard");
    }
    for (auto& ch : splitCharacters(text)) input.insertText(ch);
    pump();
}

void type(SearchBar& bar, const std::string& text) { type(bar.textField(), text); }

// Typing an empty string only focuses the field. Deletion stops when the field is empty or
// deleteBackward reports false.
void clearAndType(TextInput& input, const std::string& text) {
    type(input, "");
    while (!input.text().empty() && input.deleteBackward()) {
    }
    type(input, text);
}

// Sends the return key without checking focus or reachability.
void pressReturn(TextInput& input) {
    input.returnKey();
    pump();
}

void search(SearchBar& bar, const std::string& text) {
    type(bar, text);
    bar.searchButton();
    pump();
}

void toggle(View& aSwitch) { tap(aSwitch); }

// The slider, and the segmented control and picker below, are checked for visibility but not
// hit-tested; their methods are called directly.
void slide(Slider& slider, double value) {
    if (!isVisible(slider)) throw Failure("the slider is not on screen");
    slider.slideTo(value);
    pump();
}

void chooseSegment(SegmentedControl& control, size_t segment) {
    if (!isVisible(control)) throw Failure("the segmented control is not on screen");
    if (segment >= control.numberOfSegments()) throw Failure("no such segment");
    control.tapSegment(segment);
    pump();
}

void pick(PickerView& picker, int row, int component) {
    if (!isVisible(picker)) throw Failure("the picker is not on screen");
    // The row is checked against the row count of the given component.
    if (row < 0 || row >= picker.numberOfRowsInComponent(component)) throw Failure("no such picker row");
    picker.pickRow(row, component);
    pump();
}

// Uses the frontmost ImagePickerButton and returns false if there is none or takeFile refuses the
// bytes. Otherwise it waits for background dispatch work, then pumps and settles so the chosen
// image shows.
bool pickImage(const std::vector<std::uint8_t>& bytes) {
    auto button = findByKind<ImagePickerButton>();
    if (!button || !ImagePickerController::takeFile(button->viewId(), bytes)) return false;
    os::dispatch::waitForGlobalIdle();
    pump();
    settle();
    return true;
}

// Follows presented controllers first, then a navigation controller's top, a side panel's left
// panel when it is showing (otherwise its centre panel), and a tab bar's selected controller. It
// stops at any other controller, at a missing child, or after 100 steps.
ViewController::Ptr topViewController() {
    auto w = Window::keyWindow();
    if (!w) return nullptr;
    ViewController::Ptr vc = w->rootViewController();
    for (int guard = 0; vc && guard < 100; ++guard) {
        if (auto p = vc->presentedViewController()) {
            vc = p;
            continue;
        }
        if (auto* nav = dynamic_cast<NavigationController*>(vc.get())) {
            if (!nav->topViewController()) break;
            vc = nav->topViewController();
            continue;
        }
        if (auto* side = dynamic_cast<SidePanelController*>(vc.get())) {
            auto next = side->state() == SidePanelController::State::LeftVisible ? side->leftPanel() : side->centerPanel();
            if (!next) break;
            vc = next;
            continue;
        }
        if (auto* tab = dynamic_cast<TabBarController*>(vc.get())) {
            if (!tab->selectedViewController()) break;
            vc = tab->selectedViewController();
            continue;
        }
        break;
    }
    return vc;
}

}  // namespace ui::testing

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

namespace ui::testing {

// Takes the last entry from visibleAlerts.
std::shared_ptr<AlertView> visibleAlert() {
    auto all = AlertView::visibleAlerts();
    return all.empty() ? nullptr : all.back();
}

std::string visibleAlertMessage() {
    auto a = visibleAlert();
    return a ? a->message() : "";
}

void pressAlertButton(const std::string& title) {
    auto a = visibleAlert();
    if (!a) throw Failure("no alert is shown (pressing \"" + title + "\")");
    // The alert's button views carry the button index as their tag, which is how the view is found
    // below.
    auto i = a->indexOfButtonWithTitle(title);
    if (!i) throw Failure("the alert \"" + a->title() + "\" has no button \"" + title + "\"");
    // The button is tapped where it shows, so one under the keyboard or off screen fails.
    for (auto& v : a->subviews())
        if (auto* b = dynamic_cast<Button*>(v.get()); b && b->tag() == *i) return tap(*b);
    throw Failure("the alert \"" + a->title() + "\" shows no button \"" + title + "\"");
}

// The sheet's button is pressed directly, with no tap or reachability check.
void pressActionSheetButton(const std::string& title) {
    auto all = ActionSheet::visibleSheets();
    if (all.empty()) throw Failure("no action sheet is shown (pressing \"" + title + "\")");
    auto s = all.back();
    auto i = s->indexOfButtonWithTitle(title);
    if (!i) throw Failure("the action sheet has no button \"" + title + "\"");
    s->pressButtonAtIndex(*i);
    pump();
}

// Pumps and lays out first so that row counts and cells are current. If the row has no cell, an
// unanimated scroll makes one, and the cell is fetched again; the result can still be null.
std::shared_ptr<TableViewCell> cellAt(TableView& table, int row, int section) {
    pump();
    table.layoutIfNeeded();
    if (section >= table.numberOfSections() || row >= table.numberOfRowsInSection(section))
        throw Failure("the table has no row " + std::to_string(row) + " in section " + std::to_string(section));
    if (!table.cellForRowAtIndexPath({section, row}))
        table.scrollToRowAtIndexPath({section, row}, TableViewScrollPosition::None, false);
    return table.cellForRowAtIndexPath({section, row});
}

void chooseRow(TableView& table, int row, int section) {
    auto cell = cellAt(table, row, section);
    if (!cell) throw Failure("the row is not laid out");
    if (!isVisible(table)) throw Failure("the table is not on screen");
    // As a user would: bring the row into view, and when something covers its centre there,
    // scroll it to the middle if the table can.
    table.scrollToRowAtIndexPath({section, row}, TableViewScrollPosition::None, false);
    pump();
    if (!whyNotTappable(*cell).empty()) {
        table.scrollToRowAtIndexPath({section, row}, TableViewScrollPosition::Middle, false);
        pump();
    }
    // The cell is looked up again after scrolling, because the row may now be shown by a different
    // cell.
    cell = table.cellForRowAtIndexPath({section, row});
    if (!cell) throw Failure("the row is not laid out after scrolling");
    tap(*cell);
}

// While editing, the delete is committed directly. Otherwise the row is swiped left at its centre
// and the view identified as deleteConfirmation inside the table is tapped.
void deleteRow(TableView& table, int row, int section) {
    auto cell = cellAt(table, row, section);
    if (!cell) throw Failure("the row is not laid out");
    if (!isVisible(table)) throw Failure("the table is not on screen");
    if (table.isEditing()) {
        // The editing control's delete button.
        if (!table.commitDelete({section, row})) throw Failure("the row cannot be deleted");
        pump();
        return;
    }
    if (!table.swipeRow(table.rectForRowAtIndexPath({section, row}).center(), SwipeLeft))
        throw Failure("the row offers no delete button");
    pump();
    auto button = findByIdentifier("deleteConfirmation", &table);
    if (!button) throw Failure("the delete button did not come");
    tap(*button);
}

void drag(ScrollView& sv, Point delta, Point velocity, bool settleDeceleration) {
    if (!isVisible(sv)) throw Failure("the scroll view is not on screen");
    if (!sv.beginDrag()) throw Failure("the scroll view does not scroll");
    // Moves of at most 10 points, as a finger reports them.
    double dist = std::max(std::abs(delta.x), std::abs(delta.y));
    // Example: a delta of (0, -35) has distance 35, giving 4 steps of -8.75. A zero delta still
    // makes one empty move. The moves stop early once moveBy reports false.
    int steps = std::max(1, static_cast<int>(std::ceil(dist / 10)));
    for (int i = 0; i < steps; ++i)
        if (!sv.moveBy({delta.x / steps, delta.y / steps})) break;
    sv.endDrag(velocity);
    pump();
    // With settleDeceleration, a decelerating view is given the full deceleration time and then
    // finished, so the test sees the final offset.
    if (settleDeceleration && sv.isDecelerating()) {
        wait(ScrollView::kDecelerationTime);
        sv.finishDeceleration();
    }
    pump();
}

}  // namespace ui::testing
