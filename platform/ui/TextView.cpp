/*
 * Implements the multi-line text view: plain setters that call changed(), first-responder hooks
 * that consult the weak delegate, and a layout that wraps the text inside the view's width. Unlike
 * the text field it sends no control events. Beginning, ending and every change are reported to
 * the delegate only, and the return key is an ordinary typed newline.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/Label.h"

namespace ui {

// Both constructors give the view a white background.
TextView::TextView() { setBackgroundColor(Color::whiteColor()); }
TextView::TextView(Rect frame) : View(frame) { setBackgroundColor(Color::whiteColor()); }

void TextView::setText(std::string text) {
    text_ = std::move(text);
    changed();
}
void TextView::setFont(const Font& f) {
    font_ = f;
    changed();
}
void TextView::setTextColor(const Color& c) {
    textColor_ = c;
    changed();
}
void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}

bool TextView::becomeFirstResponder() {
    // A view that is already editing returns true without asking the delegate again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    return View::becomeFirstResponder();
}

bool TextView::canResignFirstResponder() {
    auto d = delegate();
    return !d || d->textViewShouldEndEditing(*this);
}

void TextView::didBecomeFirstResponder() {
    auto keep = sharedSelf();
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    changed();
}

void TextView::didResignFirstResponder() {
    auto keep = sharedSelf();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    changed();
}

bool TextView::shouldChangeText(TextRange range, const std::string& replacement) {
    auto d = delegate();
    return !d || d->shouldChangeTextInRange(*this, range, replacement);
}

void TextView::didChangeText() {
    changed();
    // The delegate hears of the change after changed(), and only for edits routed through
    // TextInput; setText does not reach it.
    if (auto d = delegate()) d->textViewDidChange(*this);
}

// The newline goes through insertText, so the delegate can refuse it and it is always appended at
// the end.
void TextView::returnKey() { insertText("\n"); }

// Height and line count are unlimited; a 320-point frame wraps at 304 points, and frames under 16
// points wide wrap at zero width.
TextLayout TextView::layout() const {
    // The phone insets the text by 8 points on each side.
    return TextMeasure::layout(text_, font_, std::max(0.0, frame().width() - 16), TextMeasure::kUnlimited, 0,
                               LineBreakMode::WordWrap);
}

void TextView::touchesEnded(const Touches&) {
    // Read-only views ignore taps; becomeFirstResponder also checks editable_ again through
    // canBecomeFirstResponder.
    if (editable_) becomeFirstResponder();
}

void TextView::describe(os::Value& out) const {
    View::describe(out);
    out.set("text", text_);
    out.set("font", describeFont(font_));
    out.set("textColor", describeColor(textColor_));
    out.set("alignment", static_cast<int>(alignment_));
    out.set("editable", editable_);
    out.set("editing", isFirstResponder());
    // The lines are computed from the current frame on every describe.
    out.set("lines", describeLayout(layout()));
}

}  // namespace ui
