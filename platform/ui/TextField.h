#pragma once
// One line of editable text. Typing goes through the delegate's should-change check and sends
// editing-changed; becoming and leaving first responder raises and lowers the keyboard.
// Ranges count characters (code points).
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextLayout.h"

namespace ui {

class TextField;

struct TextRange {
    size_t location = 0, length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& tf) { return true; }
    virtual void textFieldDidBeginEditing(TextField& tf) {}
    virtual bool textFieldShouldEndEditing(TextField& tf) { return true; }
    virtual void textFieldDidEndEditing(TextField& tf) {}
    virtual bool shouldChangeCharactersInRange(TextField& tf, TextRange range, const std::string& replacement) { return true; }
    virtual bool textFieldShouldClear(TextField& tf) { return true; }
    virtual bool textFieldShouldReturn(TextField& tf) { return true; }
};

// Characters (code points) of UTF-8 text, and replacing a range of them.
size_t characterCount(const std::string& text);
std::string replaceCharacters(const std::string& text, TextRange range, const std::string& replacement);

class TextField : public Control {
    QB_UI_VIEW_CLASS(TextField)
public:
    enum class BorderStyle { None, Line, Bezel, RoundedRect };
    enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
    using Control::Control;

    const std::string& text() const { return text_; }
    void setText(std::string text);  // no delegate check, no event (as on the phone)
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b);
    ViewMode clearButtonMode = ViewMode::Never;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    bool clearsOnBeginEditing = false;
    View::Ptr leftView, rightView;
    ViewMode leftViewMode = ViewMode::Never, rightViewMode = ViewMode::Never;

    void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return isFirstResponder(); }

    // Input. Each returns whether the text changed.
    bool insertText(const std::string& text);  // at the end, as typed
    bool deleteBackward();
    bool replaceRange(TextRange range, const std::string& replacement);
    bool clearText();       // the clear button
    void returnKey();       // the return key: should-return, then editing-did-end-on-exit

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool isTextInput() const override { return true; }
    bool canResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    bool becomeFirstResponder() override;
    void touchUpInside() override;
    void describe(os::Value& out) const override;

private:
    std::string text_, placeholder_;
    bool secure_ = false;
    Font font_ = Font::systemFontOfSize(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    BorderStyle border_ = BorderStyle::None;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
