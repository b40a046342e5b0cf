#pragma once
// The view tree. Frames are in points in the superview's coordinates; bounds give a view's own
// coordinates (a scroll view moves its bounds origin). Every view has a stable numeric id and
// describes its drawable state for the browser renderer; changes mark the window as changed.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// The kind name, and the copy used by View::copyView, for each view class.
#define QB_UI_VIEW_CLASS(Name)                                                           \
public:                                                                                  \
    const char* kind() const override { return #Name; }                                  \
                                                                                         \
protected:                                                                               \
    ::ui::View::Ptr cloneSelf() const override { return std::make_shared<Name>(*this); } \
                                                                                         \
public:

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    using Ptr = std::shared_ptr<View>;

    View();
    explicit View(Rect frame);
    ~View() override;
    View& operator=(const View&) = delete;

    std::uint64_t viewId() const { return id_; }
    virtual const char* kind() const { return "View"; }

    // Geometry.
    Rect frame() const { return frame_; }
    virtual void setFrame(Rect frame);
    Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBounds(Rect bounds);
    Point center() const { return frame_.center(); }
    void setCenter(Point c);

    // The tree.
    View* superview() const { return superview_; }
    const std::vector<Ptr>& subviews() const { return subviews_; }
    void addSubview(const Ptr& view);
    // Makes a view and adds it on top in one call: `auto label = view->add<Label>(frame);`.
    template <class T, class... Args>
    std::shared_ptr<T> add(Args&&... args) {
        auto child = std::make_shared<T>(std::forward<Args>(args)...);
        addSubview(child);
        return child;
    }
    void insertSubviewAtIndex(const Ptr& view, size_t index);
    void insertSubviewBelow(const Ptr& view, const View* sibling);
    void insertSubviewAbove(const Ptr& view, const View* sibling);
    // Keep a reference to the view when it must live on: the superview held it.
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOfView(const View* view) const;
    // Depth-first, this view first.
    Ptr viewWithTag(int tag);
    Window* window() const;
    Ptr sharedSelf() { return weak_from_this().lock(); }

    // Properties.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& c);
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool on) { userInteraction_ = on; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool on);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned mask) { autoresizing_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    // The layer's corner radius and border.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    // A name for tests to find the view by.
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }

    // Layout: setNeedsLayout asks for layoutSubviews before the next loop turn ends.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return frame_.size; }
    void sizeToFit();

    // Coordinates.
    Point convertPointToView(Point p, const View* to) const;  // to null: the window
    Point convertPointFromView(Point p, const View* from) const;
    Rect convertRectToView(Rect r, const View* to) const;
    Rect convertRectFromView(Rect r, const View* from) const;

    // Hit testing, the point in this view's bounds coordinates.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;
    // Visible and taking touches: not hidden, alpha above 0.01, interaction on.
    bool isInteractive() const;

    // Responder chain: the controller whose view this is, else the superview.
    Responder* nextResponder() const override;
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder when it is this view or inside it.
    bool endEditing(bool force);
    // Text inputs: whether the view may give up first responder, and what it does then.
    virtual bool canResignFirstResponder() { return true; }
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Views that raise the keyboard when they are first responder.
    virtual bool isTextInput() const { return false; }

    // Gesture recognisers.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // The controller whose view this is.
    ViewController* viewController() const { return controller_; }

    // Animations: the end state at once, the completion after the duration on the run loop.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {}, double delay = 0);

    // A deep copy of the view and its subviews (the phone's archive-and-unarchive copy):
    // properties and targets are copied, not the superview, controller or recognisers.
    Ptr copyView() const;

    // Drawable state for the renderer: "kind", "id", "frame", colours, ... and each class's own.
    virtual void describe(os::Value& out) const;
    // Marks the window as changed (the renderer redraws).
    void setNeedsDisplay() const { changed(); }

protected:
    View(const View& other);  // for copyView: properties only
    virtual Ptr cloneSelf() const;
    // After copyView: this is the copy of original; subclasses re-point their member subviews.
    virtual void didCopy(const View& original) {}
    // The copy of one of original's descendants inside this copy.
    Ptr counterpart(const View& original, const View* originalDescendant) const;

    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didChangeSize(Size oldSize) {}
    virtual void didChangeBoundsOrigin() {}
    // True while the renderer animates the origin by itself: its steps leave the window unchanged.
    virtual bool originAnimatedByRenderer() const { return false; }
    void setBoundsOrigin(Point p);
    void changed() const;

private:
    friend class ViewController;
    friend class Window;
    void detach();
    void notifyWindowChange(Window* oldWindow, Window* newWindow);
    void autoresize(Size oldSize);

    std::uint64_t id_;
    Rect frame_;
    Point boundsOrigin_;
    View* superview_ = nullptr;
    std::vector<Ptr> subviews_;
    ViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1;
    Color backgroundColor_;
    bool userInteraction_ = true;
    bool exclusiveTouch_ = false;
    bool clips_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    unsigned autoresizing_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    double cornerRadius_ = 0, borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    std::string identifier_;
    bool needsLayout_ = false;
};

// "[x,y,w,h]" values for describe().
os::Value describeRect(const Rect& r);
os::Value describeColor(const Color& c);

}  // namespace ui
