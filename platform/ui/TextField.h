/*
 * Declares the single-line text field, a Control that is also a TextInput, and the delegate it
 * consults through a weak pointer. Each delegate hook has a default that approves or does nothing,
 * so a subclass overrides only what it needs and a missing delegate behaves like the defaults. The
 * field answers TextInput's pure virtuals with itself as the keyboard view, a delegate-checked
 * shouldChangeText and a didChangeText that sends EditingChanged.
 */
#pragma once
// One line of editable text. Typing goes through the delegate's should-change check and sends
// editing-changed; becoming and leaving first responder raises and lowers the keyboard.
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextLayout.h"

namespace ui {

class TextField;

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

class TextField : public Control, public TextInput {
    QB_UI_VIEW_CLASS(TextField)
public:
    enum class BorderStyle { None, Line, Bezel, RoundedRect };
    // ViewMode is the type of clearButtonMode, leftViewMode and rightViewMode.
    enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
    using Control::Control;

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
    // When true, didBecomeFirstResponder empties the text before the delegate hears that editing
    // began.
    bool clearsOnBeginEditing = false;
    View::Ptr leftView, rightView;
    ViewMode leftViewMode = ViewMode::Never, rightViewMode = ViewMode::Never;

    // Only a weak reference is kept, so the caller must own the delegate; once it is destroyed
    // delegate() returns null and every check passes.
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    // Editing means being first responder; there is no separate flag.
    bool isEditing() const { return isFirstResponder(); }

    // Input besides typing (TextInput): the clear button, and the return key (should-return,
    // then editing-did-end-on-exit).
    bool clearText();
    void returnKey() override;
    // TextInput::takeKeyboard acts on this view, so it goes through the field's own
    // becomeFirstResponder and its delegate check.
    View& textInputView() override { return *this; }

    // A disabled field refuses first responder, so takeKeyboard then returns false.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool isTextInput() const override { return true; }
    bool canResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    bool becomeFirstResponder() override;
    void touchUpInside() override;
    void describe(os::Value& out) const override;

protected:
    // Asked by replaceRange with the range already clamped to the text.
    bool shouldChangeText(TextRange range, const std::string& replacement) override;
    void didChangeText() override;

private:
    std::string placeholder_;
    bool secure_ = false;
    Font font_ = Font::systemFontOfSize(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    BorderStyle border_ = BorderStyle::None;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
