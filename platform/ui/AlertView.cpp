/*
 * Alerts and action sheets share one static list of presented views, and that list owns them until
 * dismissal. `attach` adds a view to the list and to the key window's alert layer; `detachView`
 * removes it from both. `show` builds the subviews, takes the previous alert off screen (it stays
 * in the list), attaches itself and follows the keyboard. `dismiss` calls the delegate's clicked
 * and will-dismiss at once, detaches, brings back the alert waiting below, then posts did-dismiss
 * and the handler to the main run loop. `rebuild` recreates every subview from the stored strings
 * in a fixed order that `layoutSubviews` reads by position.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/os/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Shared owners of every alert and sheet shown and not yet dismissed, oldest first, including
// alerts waiting off screen. The list keeps each one alive after its creator drops its pointer.
std::vector<std::shared_ptr<View>>& shown() {
    static std::vector<std::shared_ptr<View>> s;
    return s;
}

// The window's alert layer shows while something is on it.
void putOnScreen(const std::shared_ptr<View>& v) {
    // Without a key window nothing is added: the view stays in the list but off screen.
    if (auto w = Window::keyWindow()) {
        View& layer = w->alertLayer();
        layer.setBackgroundColor(Color::blackColor().withAlpha(0.4));
        layer.setHidden(false);
        layer.addSubview(v);
    }
}

void takeOffScreen(View* v) {
    // A strong reference, so `removeFromSuperview` cannot destroy `v` while this function still
    // uses it.
    auto keep = v->sharedSelf();
    // A field of the leaving alert must not stay first responder once it is off screen.
    if (auto w = v->window(); w && w->firstResponder() && w->firstResponder()->isDescendantOfView(v)) w->forceResign();
    View* layer = v->superview();
    v->removeFromSuperview();
    // An empty layer is hidden again. The list is untouched, so an alert taken off here is still
    // counted as shown.
    if (layer && layer->subviews().empty()) layer->setHidden(true);
}

void attach(const std::shared_ptr<View>& v) {
    shown().push_back(v);
    putOnScreen(v);
}

void detachView(View* v) {
    auto& s = shown();
    // Also drops entries holding no pointer (`use_count` is 0 only for an empty `shared_ptr`).
    s.erase(std::remove_if(s.begin(), s.end(), [v](auto& p) { return p.get() == v || p.use_count() == 0; }), s.end());
    takeOffScreen(v);
}

std::shared_ptr<Button> makeButton(const std::string& title, std::function<void()> press) {
    auto b = std::make_shared<Button>(Button::Type::Custom);
    b->setTitle(title);
    b->setTitleColor(Color::whiteColor());
    b->setBackgroundColor(Color::white(1, 0.15));
    b->setCornerRadius(6);
    // The press runs on touch-up inside. The caller's closure captures only a weak pointer and an
    // index.
    b->addTarget(TouchUpInside, [press = std::move(press)](Control&) { press(); });
    return b;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, std::shared_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : View(Rect{18, 140, 284, 160}), title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
    setBackgroundColor(Color::rgb255(20, 40, 90).withAlpha(0.95));
    setCornerRadius(10);
    if (cancelButtonTitle) {
        buttons_.push_back(*cancelButtonTitle);
        // Cancel takes index 0, so other titles start at 1.
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(t);
}

// `fields_` and `visible_` keep their defaults: the copy starts hidden and has no text fields even
// when `style_` is an input style.
AlertView::AlertView(const AlertView& o)
    : View(o),
      messageAlignment_(o.messageAlignment_),
      title_(o.title_),
      message_(o.message_),
      buttons_(o.buttons_),
      cancelIndex_(o.cancelIndex_),
      style_(o.style_),
      delegate_(o.delegate_),
      handler_(o.handler_) {}

void AlertView::setTitle(std::string t) {
    // Each setter rebuilds at once, whether or not the alert is shown.
    title_ = std::move(t);
    rebuild();
}
void AlertView::setMessage(std::string m) {
    message_ = std::move(m);
    rebuild();
}
void AlertView::setMessageAlignment(TextAlignment a) {
    messageAlignment_ = a;
    rebuild();
}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    rebuild();
    // The new index. With cancel plus two others, the next call returns 3.
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    // Empty string for an index out of range.
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

std::optional<int> AlertView::indexOfButtonWithTitle(const std::string& title) const {
    // With duplicate titles, the first match wins.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[i] == title) return i;
    return std::nullopt;
}

int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

void AlertView::setAlertViewStyle(Style s) {
    style_ = s;
    // Earlier fields and their text are discarded.
    fields_.clear();
    // Default has no fields, login-and-password has two, and the other styles have one.
    int n = s == Style::Default ? 0 : s == Style::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        auto f = std::make_shared<TextField>();
        f->setBorderStyle(TextField::BorderStyle::Line);
        f->setBackgroundColor(Color::whiteColor());
        // Secure for the single secure field, or for the second (password) field of the login
        // style.
        f->setSecureTextEntry(s == Style::SecureTextInput || (s == Style::LoginAndPasswordInput && i == 1));
        // The return key: the next field, and from the last the alert's default button.
        std::weak_ptr<View> weak = weak_from_this();
        f->addTarget(EditingDidEndOnExit, [weak, i](Control&) {
            if (auto a = std::static_pointer_cast<AlertView>(weak.lock())) a->returnKeyInField(i);
        });
        fields_.push_back(f);
    }
    rebuild();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[index] : nullptr;
}

int AlertView::defaultButtonIndex() const {
    int other = firstOtherButtonIndex();
    // Falls back to cancel when there is no other button. With no buttons it is -1 and the return
    // key presses nothing.
    return other >= 0 ? other : cancelIndex_;
}

void AlertView::returnKeyInField(int index) {
    // Ignored while hidden or while waiting off screen beneath a newer alert.
    if (!visible_ || !superview()) return;
    if (index + 1 < static_cast<int>(fields_.size())) {
        fields_[index + 1]->becomeFirstResponder();
        return;
    }
    if (int b = defaultButtonIndex(); b >= 0) pressButtonAtIndex(b);
}

void AlertView::rebuild() {
    // The list is copied because each removal changes `subviews()`.
    for (auto& s : std::vector<View::Ptr>(subviews())) s->removeFromSuperview();
    // The order title (0), message (1), fields, then buttons is what `layoutSubviews` relies on.
    auto title = add<Label>();
    title->setText(title_);
    title->setFont(Font::boldSystemFontOfSize(17));
    title->setTextColor(Color::whiteColor());
    title->setTextAlignment(TextAlignment::Center);
    title->setNumberOfLines(0);
    title->setIdentifier("alertTitle");
    auto msg = add<Label>();
    msg->setText(message_);
    msg->setFont(Font::systemFontOfSize(16));
    msg->setTextColor(Color::whiteColor());
    msg->setTextAlignment(messageAlignment_);
    msg->setNumberOfLines(0);
    msg->setIdentifier("alertMessage");
    for (auto& f : fields_) addSubview(f);
    for (int i = 0; i < numberOfButtons(); ++i) {
        std::weak_ptr<View> weak = weak_from_this();
        auto b = makeButton(buttons_[i], [weak, i] {
            if (auto a = std::static_pointer_cast<AlertView>(weak.lock())) a->pressButtonAtIndex(i);
        });
        // The tag equals the button's index in `buttons_`.
        b->setTag(i);
        addSubview(b);
    }
    layoutSubviews();
}

void AlertView::layoutSubviews() {
    // Nothing to place before `rebuild` has added title and message.
    if (subviews().size() < 2) return;
    constexpr double w = 284;
    auto* title = static_cast<Label*>(subviews()[0].get());
    auto* msg = static_cast<Label*>(subviews()[1].get());
    auto height = [&](const Label* l) {
        // Text is measured at the inner width 260 (284 minus 12 on each side). Empty text takes no
        // height.
        return l->text().empty() ? 0 : TextMeasure::layout(l->text(), l->font(), w - 24).size.height;
    };
    // Buttons follow the title, the message and the fields.
    std::vector<View::Ptr> buttons(subviews().begin() + 2 + static_cast<long>(fields_.size()), subviews().end());
    double titleH = height(title), msgH = height(msg);
    // Everything but the texts: 12 on top, an 8 gap after title and message, 36 per field (28 plus
    // 8), 52 per button row, 4 at the foot. Two buttons share one row. With two buttons and no
    // fields: 12+8+8+52+4 = 84.
    double rest = 12 + 8 + 8 + 36 * static_cast<double>(fields_.size()) +
                  (buttons.size() == 2 ? 52 : 52 * static_cast<double>(buttons.size())) + 4;
    // The whole alert lies between the status bar and the keyboard (the screen's foot while it is
    // down), so every button takes its tap. Texts too long for that room lose their tail lines,
    // the message's first.
    Rect screen = Window::keyWindow() ? Window::keyWindow()->bounds() : Rect{0, 0, 320, 480};
    const FloatingRoom room = floatingRoom();
    // Example: room 300, rest 84, title 20, message 250 gives over 54, so the message shrinks to
    // 196. With over 300 the message drops to 0 and the title loses the remaining 50.
    double over = rest + titleH + msgH - room.height();
    if (over > 0) {
        double cut = std::min(msgH, over);
        msgH -= cut;
        titleH = std::max(0.0, titleH - (over - cut));
    }
    double y = 12;
    auto place = [&](const View::Ptr& v, double h) {
        v->setFrame({12, y, w - 24, h});
        y += h + 8;
    };
    place(subviews()[0], titleH);
    place(subviews()[1], msgH);
    for (auto& f : fields_) place(f, 28);
    if (buttons.size() == 2) {
        // Side by side, each (284-32)/2 = 126 wide, at x 12 and 146 with an 8-point gap.
        buttons[0]->setFrame({12, y, (w - 32) / 2, 44});
        buttons[1]->setFrame({20 + (w - 32) / 2, y, (w - 32) / 2, 44});
        y += 52;
    } else {
        for (auto& b : buttons) place(b, 44);
    }
    const double h = y + 4;
    // Centred on the screen, risen above the keyboard while it is up.
    setFrame({(screen.width() - w) / 2, room.place((screen.height() - h) / 2, h), w, h});
}

void AlertView::show() {
    // A second show while visible does nothing.
    if (visible_) return;
    visible_ = true;
    // Built before will-present, so the delegate sees the final subviews.
    rebuild();
    auto self = std::static_pointer_cast<AlertView>(sharedSelf());
    if (auto d = delegate()) d->willPresentAlertView(*this);
    // As on the phone, one alert at a time is on screen: the one below waits for this one.
    auto below = visibleAlerts();
    // The alert below leaves the window but stays visible in the list, to come back in `dismiss`.
    if (!below.empty()) takeOffScreen(below.back().get());
    attach(self);
    std::weak_ptr<View> weak = self;
    Keyboard::addObserver(self, [weak](const KeyboardChange& change) {
        if (change.finished) return;
        // Relaid on each change that has not finished, and only while on screen.
        if (auto a = weak.lock(); a && a->superview()) a->layoutSubviews();
    });
    // Focus comes after `attach` so the field is already in the window.
    focusFirstField();
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

void AlertView::focusFirstField() {
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
}

// Only a press calls the delegate's clicked. `dismissWithClickedButtonIndex` skips it and ignores
// its animated flag.
void AlertView::pressButtonAtIndex(int index) { dismiss(index, true); }

void AlertView::dismissWithClickedButtonIndex(int index, bool) { dismiss(index, false); }

void AlertView::dismiss(int index, bool clicked) {
    // A second press or dismissal after the first does nothing.
    if (!visible_) return;
    auto self = std::static_pointer_cast<AlertView>(sharedSelf());
    if (clicked)
        if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    // Both callbacks run while the alert is still visible and on screen.
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    visible_ = false;
    Keyboard::removeObserver(this);
    detachView(this);
    // The alert that waited below comes back.
    if (auto waiting = visibleAlerts(); !waiting.empty() && !waiting.back()->superview()) {
        putOnScreen(waiting.back());
        waiting.back()->focusFirstField();
    }
    // `self` keeps the alert alive until the posted block runs, after the list has let go.
    // Did-dismiss comes before the handler.
    os::RunLoop::main().post([self, index] {
        if (auto d = self->delegate()) d->didDismissWithButtonIndex(*self, index);
        if (self->handler_) self->handler_(*self, index);
    });
}

void AlertView::forgetAllShown() {
    // Taken out of the list first: their views' destruction must not find themselves in it.
    std::vector<std::shared_ptr<View>> gone;
    // Swapping empties the list before any view leaves its layer.
    gone.swap(shown());
    for (auto& v : gone) {
        // Clearing `visible_` makes later presses and dismissals do nothing and drops the views
        // from `visibleAlerts` and `visibleSheets`.
        if (auto a = std::dynamic_pointer_cast<AlertView>(v)) a->visible_ = false;
        if (auto s = std::dynamic_pointer_cast<ActionSheet>(v)) s->visible_ = false;
        // The layer goes with its last alert, or it would catch every later touch.
        View* layer = v->superview();
        v->removeFromSuperview();
        if (layer && layer->subviews().empty()) layer->setHidden(true);
    }
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    std::vector<std::shared_ptr<AlertView>> out;
    for (auto& v : shown())
        if (auto a = std::dynamic_pointer_cast<AlertView>(v); a && a->visible_) out.push_back(a);
    return out;
}

void AlertView::describe(os::Value& out) const {
    View::describe(out);
    out.set("title", title_);
    out.set("message", message_);
    out.set("cancelButtonIndex", cancelIndex_);
}

ActionSheet::ActionSheet(std::string title, std::shared_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : View(Rect{0, 0, 320, 100}), title_(std::move(title)), delegate_(delegate) {
    setBackgroundColor(Color::blackColor().withAlpha(0.8));
    // Order: destructive, others, cancel. Destructive "Delete", others A and B, and cancel give
    // indexes 0, 1–2 and 3. Cancel alone is 0 and first-other stays -1.
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(*destructiveButtonTitle);
    }
    if (!otherButtonTitles.empty()) firstOther_ = static_cast<int>(buttons_.size());
    for (auto& t : otherButtonTitles) buttons_.push_back(t);
    if (cancelButtonTitle) {
        cancelIndex_ = static_cast<int>(buttons_.size());
        buttons_.push_back(*cancelButtonTitle);
    }
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
    // Appended after cancel, so cancel is no longer last. It becomes the first other only when
    // there was none: in the example above it returns 4 and first-other stays 1.
    buttons_.push_back(title);
    if (firstOther_ < 0) firstOther_ = static_cast<int>(buttons_.size()) - 1;
    rebuild();
    return static_cast<int>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

std::optional<int> ActionSheet::indexOfButtonWithTitle(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[i] == title) return i;
    return std::nullopt;
}

void ActionSheet::rebuild() {
    for (auto& s : std::vector<View::Ptr>(subviews())) s->removeFromSuperview();
    // The title label is always added; `layoutSubviews` gives it no height when the title is
    // empty.
    auto title = add<Label>();
    title->setText(title_);
    title->setFont(Font::systemFontOfSize(13));
    title->setTextColor(Color::white(0.8));
    title->setTextAlignment(TextAlignment::Center);
    for (int i = 0; i < numberOfButtons(); ++i) {
        std::weak_ptr<View> weak = weak_from_this();
        auto b = makeButton(buttons_[i], [weak, i] {
            if (auto s = std::static_pointer_cast<ActionSheet>(weak.lock())) s->pressButtonAtIndex(i);
        });
        // Only the destructive button is red.
        if (i == destructiveIndex_) b->setBackgroundColor(Color::rgb255(200, 30, 30));
        b->setTag(i);
        addSubview(b);
    }
    layoutSubviews();
}

void ActionSheet::layoutSubviews() {
    if (subviews().empty()) return;
    // Across the foot of the screen, the title and the buttons 20 points in from either side.
    Rect screen = Window::keyWindow() ? Window::keyWindow()->bounds() : Rect{0, 0, 320, 480};
    const double width = screen.width() - 40;
    double y = 8;
    // Title 20 high plus an 8 gap when present, then 52 per button (44 plus 8).
    subviews()[0]->setFrame({20, y, width, title_.empty() ? 0.0 : 20.0});
    y += title_.empty() ? 0 : 28;
    for (size_t i = 1; i < subviews().size(); ++i) {
        subviews()[i]->setFrame({20, y, width, 44});
        y += 52;
    }
    // Pinned to the foot: a title and three buttons give y = 8+28+156 = 192, so on the 320×480
    // fallback the sheet starts at 288.
    setFrame({0, screen.height() - y, screen.width(), y});
}

// The given view is not used. No alert is taken off screen, no keyboard is followed and no present
// callbacks run.
void ActionSheet::showInView(View&) {
    if (visible_) return;
    visible_ = true;
    rebuild();
    attach(sharedSelf());
}

void ActionSheet::pressButtonAtIndex(int index) { dismiss(index, true); }
void ActionSheet::dismissWithClickedButtonIndex(int index, bool) { dismiss(index, false); }

// Same call order as the alert's dismissal, without keyboard observer, restoring or handler.
void ActionSheet::dismiss(int index, bool clicked) {
    if (!visible_) return;
    auto self = std::static_pointer_cast<ActionSheet>(sharedSelf());
    if (clicked)
        if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    visible_ = false;
    detachView(this);
    os::RunLoop::main().post([self, index] {
        if (auto d = self->delegate()) d->didDismissWithButtonIndex(*self, index);
    });
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
    std::vector<std::shared_ptr<ActionSheet>> out;
    for (auto& v : shown())
        if (auto a = std::dynamic_pointer_cast<ActionSheet>(v); a && a->visible_) out.push_back(a);
    return out;
}

void ActionSheet::describe(os::Value& out) const {
    View::describe(out);
    out.set("title", title_);
}

}  // namespace ui
