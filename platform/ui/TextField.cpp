/*
 * Implements the single-line field's setters and first-responder hooks. Each setter stores its
 * value and calls changed(), with no delegate check and no control event. Starting to edit asks
 * the weak delegate first and then View::becomeFirstResponder. The didBecome and didResign hooks
 * tell the delegate and then send EditingDidBegin or EditingDidEnd. Typed edits reach
 * shouldChangeText and didChangeText through TextInput::replaceRange, and clearText and returnKey
 * consult the same delegate.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Label.h"

namespace ui {

void TextField::setText(std::string text) {
    text_ = std::move(text);
    changed();
}
void TextField::setPlaceholder(std::string p) {
    placeholder_ = std::move(p);
    changed();
}
void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    changed();
}
void TextField::setFont(const Font& f) {
    font_ = f;
    changed();
}
void TextField::setTextColor(const Color& c) {
    textColor_ = c;
    changed();
}
void TextField::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}
void TextField::setBorderStyle(BorderStyle b) {
    border_ = b;
    changed();
}

bool TextField::becomeFirstResponder() {
    // A field that is already editing returns true without asking the delegate again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // A missing delegate counts as consent; only a live delegate returning false stops editing.
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return View::becomeFirstResponder();
}

bool TextField::canResignFirstResponder() {
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didBecomeFirstResponder() {
    // Clearing here bypasses shouldChangeText and sends no EditingChanged.
    if (clearsOnBeginEditing) text_.clear();
    // keep holds sharedSelf() until the method returns, across the delegate call and the action
    // sends.
    auto keep = sharedSelf();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(EditingDidBegin);
    changed();
}

void TextField::didResignFirstResponder() {
    auto keep = sharedSelf();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(EditingDidEnd);
    changed();
}

bool TextField::shouldChangeText(TextRange range, const std::string& replacement) {
    auto d = delegate();
    return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
}

void TextField::didChangeText() {
    changed();
    sendActionsForControlEvents(EditingChanged);
}

bool TextField::clearText() {
    // A refusal leaves the text untouched and sends no event; otherwise the clear is reported like
    // a typed edit.
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    didChangeText();
    return true;
}

void TextField::returnKey() {
    auto keep = sharedSelf();
    // The delegate's answer is not consulted; EditingDidEndOnExit is sent either way.
    if (auto d = delegate()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(EditingDidEndOnExit);
}

void TextField::touchUpInside() {
    if (isEnabled()) becomeFirstResponder();
}

void TextField::describe(os::Value& out) const {
    Control::describe(out);
    out.set("text", text_);
    // The plain text is written first and then replaced by one bullet per character, so "héllo"
    // (six bytes, five characters) gives five bullets.
    if (secure_) {
        std::string dots;
        for (size_t i = 0; i < characterCount(text_); ++i) dots += "\u2022";
        out.set("text", dots);
    }
    out.set("placeholder", placeholder_);
    out.set("font", describeFont(font_));
    out.set("textColor", describeColor(textColor_));
    out.set("alignment", static_cast<int>(alignment_));
    out.set("borderStyle", static_cast<int>(border_));
    out.set("editing", isFirstResponder());
}

}  // namespace ui
