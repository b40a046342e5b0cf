#pragma once
// What the keyboard types into: a text field or a text view. The page's edits and the test
// helpers' typing both come in here, so both meet the same delegate check and the same events.
// Ranges count characters (code points).
#include <cstddef>
#include <string>
#include <vector>

namespace ui {

class View;

struct TextRange {
    size_t location = 0, length = 0;
    bool operator==(const TextRange&) const = default;
};

// Characters of UTF-8 text: each starts at a byte that is not a continuation byte.
size_t characterCount(const std::string& text);
std::vector<std::string> splitCharacters(const std::string& text);
std::string replaceCharacters(const std::string& text, TextRange range, const std::string& replacement);

class TextInput {
public:
    virtual ~TextInput() = default;

    const std::string& text() const { return text_; }
    // The view that holds the keyboard while it is typed into.
    virtual View& textInputView() = 0;
    // Takes the keyboard unless it has it; false when it will not (disabled, read-only, refused
    // by its delegate, not in a window).
    bool takeKeyboard();

    // The keyboard's edits, each asked of the delegate first; true when the text changed. A range
    // that starts past the end of the text is refused; one that runs past it stops there.
    bool replaceRange(TextRange range, const std::string& replacement);
    bool insertText(const std::string& text);  // at the end, as typed
    bool deleteBackward();
    // The return key: a field asks its delegate and ends editing on exit; a text view takes a new line.
    virtual void returnKey() = 0;

protected:
    // The delegate's should-change check.
    virtual bool shouldChangeText(TextRange range, const std::string& replacement) = 0;
    // After an edit changed text_: redraw and tell the listeners.
    virtual void didChangeText() = 0;
    std::string text_;
};

}  // namespace ui
