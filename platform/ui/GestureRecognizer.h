#pragma once
// Gesture recognisers: tap, long press, swipe and pan. Each is attached to a view and calls its
// actions as its state changes. The touches come from ui::testing (and the renderer's input).
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
constexpr GestureState GestureRecognized = GestureState::Ended;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& g) { return true; }
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& g, GestureRecognizer& other) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    enum class Kind { Tap, LongPress, Swipe, Pan };

    explicit GestureRecognizer(Kind kind, Action action = {});
    virtual ~GestureRecognizer() = default;

    Kind kind() const { return kind_; }
    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    GestureState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool on) { cancelsTouches_ = on; }
    int tag = 0;
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& d) { delegate_ = d; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // The touch location in a view's coordinates (the window's when view is null).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return touches_; }

    // Moves the recogniser to a state at a window location and calls the actions (input).
    void deliver(GestureState state, Point windowLocation);
    // Whether it would begin (enabled, on an interactive view, delegate agrees).
    bool shouldBegin();

private:
    friend class View;
    Kind kind_;
    std::vector<Action> actions_;
    GestureState state_ = GestureState::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    int touches_ = 0;
    Point location_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    explicit TapGestureRecognizer(Action action = {}) : GestureRecognizer(Kind::Tap, std::move(action)) {}
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    explicit LongPressGestureRecognizer(Action action = {}) : GestureRecognizer(Kind::LongPress, std::move(action)) {}
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    explicit SwipeGestureRecognizer(Action action = {}) : GestureRecognizer(Kind::Swipe, std::move(action)) {}
    unsigned direction = SwipeRight;
    int numberOfTouchesRequired = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    explicit PanGestureRecognizer(Action action = {}) : GestureRecognizer(Kind::Pan, std::move(action)) {}
    Point translationInView(const View* view) const { return translation_; }
    void setTranslation(Point t) { translation_ = t; }

private:
    Point translation_;
};

}  // namespace ui
