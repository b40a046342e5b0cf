#include "platform/ui/TextField.h"

namespace ui {

namespace {
// Byte offset of the character at index (or the end).
size_t byteOffset(const std::string& s, size_t index) {
    size_t i = 0, n = 0;
    while (i < s.size() && n < index) {
        unsigned char c = s[i];
        i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        ++n;
    }
    return std::min(i, s.size());
}
}  // namespace

size_t characterCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string replaceCharacters(const std::string& text, TextRange range, const std::string& replacement) {
    size_t a = byteOffset(text, range.location), b = byteOffset(text, range.location + range.length);
    return text.substr(0, a) + replacement + text.substr(b);
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    changed();
}
void TextField::setPlaceholder(std::string p) { placeholder_ = std::move(p); changed(); }
void TextField::setSecureTextEntry(bool on) { secure_ = on; changed(); }
void TextField::setFont(const Font& f) { font_ = f; changed(); }
void TextField::setTextColor(const Color& c) { textColor_ = c; changed(); }
void TextField::setTextAlignment(TextAlignment a) { alignment_ = a; changed(); }
void TextField::setBorderStyle(BorderStyle b) { border_ = b; changed(); }

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return View::becomeFirstResponder();
}

bool TextField::canResignFirstResponder() {
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didBecomeFirstResponder() {
    if (clearsOnBeginEditing) text_.clear();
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

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    size_t n = characterCount(text_);
    if (range.location > n) range.location = n;
    if (range.location + range.length > n) range.length = n - range.location;
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    text_ = replaceCharacters(text_, range, replacement);
    changed();
    sendActionsForControlEvents(EditingChanged);
    return true;
}

bool TextField::insertText(const std::string& text) { return replaceRange({characterCount(text_), 0}, text); }

bool TextField::deleteBackward() {
    size_t n = characterCount(text_);
    if (n == 0) return false;
    return replaceRange({n - 1, 1}, "");
}

bool TextField::clearText() {
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    changed();
    sendActionsForControlEvents(EditingChanged);
    return true;
}

void TextField::returnKey() {
    auto keep = sharedSelf();
    if (auto d = delegate()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(EditingDidEndOnExit);
}

void TextField::touchUpInside() {
    if (isEnabled()) becomeFirstResponder();
}

void TextField::describe(os::Value& out) const {
    Control::describe(out);
    out.set("text", text_);
    if (secure_) {
        std::string dots;
        for (size_t i = 0; i < characterCount(text_); ++i) dots += "\u2022";
        out.set("text", dots);
    }
    out.set("placeholder", placeholder_);
    out.set("font", os::Value::object({{"name", font_.name()}, {"size", font_.size()}, {"bold", font_.bold()},
                                       {"file", font_.fileInfo().path.filename().string()}}));
    out.set("textColor", describeColor(textColor_));
    out.set("alignment", static_cast<int>(alignment_));
    out.set("borderStyle", static_cast<int>(border_));
    out.set("editing", isFirstResponder());
}

}  // namespace ui
