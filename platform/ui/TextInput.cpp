/*
 * Counts, splits and replaces UTF-8 text by character, and implements TextInput's edits on top of
 * those helpers. Every edit goes through replaceRange, which clamps the range, asks
 * shouldChangeText and calls didChangeText only after text_ has been replaced.
 */
#include "platform/ui/TextInput.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

namespace {
// A byte starts a character unless its top two bits are 10; index 0 always counts, so text that
// opens with a stray continuation byte still has a first character.
bool startsCharacter(const std::string& s, size_t i) { return i == 0 || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80; }

// Byte offset of the character at index (or the end).
size_t byteOffset(const std::string& s, size_t index) {
    // For "aéb" (a, the two bytes of é, b), index 2 gives byte 3; an index at or past the
    // character count gives the size.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (startsCharacter(s, i) && n++ == index) return i;
    return s.size();
}
}  // namespace

size_t characterCount(const std::string& text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (startsCharacter(text, i)) ++n;
    return n;
}

std::vector<std::string> splitCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Because byte 0 always opens a new string, out.back() never runs on an empty vector.
        if (startsCharacter(text, i)) out.emplace_back();
        out.back() += text[i];
    }
    return out;
}

std::string replaceCharacters(const std::string& text, TextRange range, const std::string& replacement) {
    size_t a = byteOffset(text, range.location), b = byteOffset(text, range.location + range.length);
    return text.substr(0, a) + replacement + text.substr(b);
}

bool TextInput::takeKeyboard() {
    View& v = textInputView();
    return v.isFirstResponder() || v.becomeFirstResponder();
}

bool TextInput::replaceRange(TextRange range, const std::string& replacement) {
    size_t n = characterCount(text_);
    if (range.location > n) return false;
    // With five characters, {3, 10} becomes {3, 2}; location 5 is allowed and inserts at the end,
    // while location 6 is refused.
    range.length = std::min(range.length, n - range.location);
    if (!shouldChangeText(range, replacement)) return false;
    text_ = replaceCharacters(text_, range, replacement);
    didChangeText();
    return true;
}

bool TextInput::insertText(const std::string& text) { return replaceRange({characterCount(text_), 0}, text); }

bool TextInput::deleteBackward() {
    size_t n = characterCount(text_);
    // Empty text returns false without asking the delegate.
    return n > 0 && replaceRange({n - 1, 1}, "");
}

}  // namespace ui
