/*
 * Builds the search bar from a rounded text field and a cancel button that starts hidden, and
 * routes their events to the bar's delegate. A relay object turns the field's delegate calls into
 * search-bar delegate calls, and target closures forward text edits and cancel taps. wire() must
 * run once both subviews exist: in the constructor, and again in didCopy after the copy has found
 * its own field and button. layoutSubviews divides the width between the two depending on whether
 * cancel is shown.
 */
#include "platform/ui/SearchBar.h"

namespace ui {

namespace {
// Forwards the field's delegate calls to the search bar's delegate.
class FieldRelay : public TextFieldDelegate {
public:
    explicit FieldRelay(SearchBar* bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(TextField&) override {
        auto d = bar_->delegate();
        // With no delegate, editing may always begin; otherwise the delegate decides.
        return !d || d->searchBarShouldBeginEditing(*bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (auto d = bar_->delegate()) d->searchBarTextDidBeginEditing(*bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = bar_->delegate()) d->searchBarTextDidEndEditing(*bar_);
    }
    bool textFieldShouldReturn(TextField&) override {
        // The keyboard's return key goes through the same path as the search button, and the relay
        // answers false.
        bar_->searchButton();
        return false;
    }
    SearchBar* bar_;
};
}  // namespace

// Default frame is 320 by 44 points.
SearchBar::SearchBar() : SearchBar(Rect{0, 0, 320, 44}) {}

SearchBar::SearchBar(Rect frame) : View(frame) {
    setBackgroundColor(Color::rgb255(190, 198, 208));
    field_ = add<TextField>();
    field_->setBorderStyle(TextField::BorderStyle::RoundedRect);
    field_->returnKeyType = ReturnKeyType::Search;
    field_->setBackgroundColor(Color::whiteColor());
    cancel_ = add<Button>(Button::Type::RoundedRect);
    cancel_->setTitle("取消");  // the phone's word, in the app's language
    cancel_->setHidden(true);
    wire();
    layoutSubviews();
}

// Copies only the tint and the weak delegate link; field_ and cancel_ stay empty until didCopy
// binds them to the copied subviews.
SearchBar::SearchBar(const SearchBar& o) : View(o), tintColor(o.tintColor), delegate_(o.delegate_) {}

void SearchBar::didCopy(const View& original) {
    auto& o = static_cast<const SearchBar&>(original);
    // counterpart finds the copy's subview matching the original's, so the copy never drives the
    // original's field or button.
    field_ = std::static_pointer_cast<TextField>(counterpart(o, o.field_.get()));
    cancel_ = std::static_pointer_cast<Button>(counterpart(o, o.cancel_.get()));
    // Rewiring makes the relay and closures capture the copy's this rather than the original's.
    wire();
}

void SearchBar::wire() {
    auto relay = std::make_shared<FieldRelay>(this);
    field_->setDelegate(relay);
    // The field holds its delegate weakly: keep the relay alive with the field's own target.
    field_->removeAllTargets();
    // Capturing relay here is what keeps it alive for as long as this target stays on the field.
    field_->addTarget(EditingChanged, [this, relay](Control&) {
        if (auto d = delegate()) d->textDidChange(*this, field_->text());
    });
    // Clearing first also drops copied closures that still capture the original bar, so a tap is
    // never reported twice or to the wrong bar.
    cancel_->removeAllTargets();
    cancel_->addTarget(TouchUpInside, [this](Control&) { cancel(); });
}

void SearchBar::setText(const std::string& text) {
    field_->setText(text);
    // Text set from code is reported to the delegate as well, with the new text.
    if (auto d = delegate()) d->textDidChange(*this, text);
}

void SearchBar::setShowsCancelButton(bool on, bool) {
    cancel_->setHidden(!on);
    // Relayout so the field widens or narrows to match the button's new visibility.
    layoutSubviews();
}

void SearchBar::searchButton() {
    // Holds a strong reference so the bar survives a delegate that removes or releases it during
    // the callback.
    auto keep = sharedSelf();
    if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
}

void SearchBar::cancel() {
    auto keep = sharedSelf();
    if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
}

void SearchBar::layoutSubviews() {
    Rect b = bounds();
    double cancelW = cancel_->isHidden() ? 0 : 60;
    // Example: with bounds 320 by 44 and cancel shown, the field is at 8,7 and 239 by 30, and
    // cancel is at 252 and 60 wide; with cancel hidden, the field is 304 wide and cancel is 0 wide
    // at 312.
    field_->setFrame({8, 7, b.width() - 16 - (cancelW ? cancelW + 5 : 0), b.height() - 14});
    cancel_->setFrame({b.width() - 8 - cancelW, 7, cancelW, b.height() - 14});
}

}  // namespace ui
