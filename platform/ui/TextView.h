/*
 * Declares the multi-line text view, a View that is also a TextInput, and its delegate, which it
 * holds weakly. Each delegate hook approves or does nothing by default, so a missing delegate
 * behaves like one that overrides nothing. canBecomeFirstResponder depends only on editable_,
 * which touchesEnded also reads before trying to take the keyboard.
 */
#pragma once
// Several lines of editable (or read-only) text with its own delegate.
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

class TextView;

// Unlike the text field's delegate it has no clear or return hook; textViewDidChange follows each
// accepted edit.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView& tv) { return true; }
    virtual void textViewDidBeginEditing(TextView& tv) {}
    virtual bool textViewShouldEndEditing(TextView& tv) { return true; }
    virtual void textViewDidEndEditing(TextView& tv) {}
    virtual bool shouldChangeTextInRange(TextView& tv, TextRange range, const std::string& replacement) { return true; }
    virtual void textViewDidChange(TextView& tv) {}
};

class TextView : public View, public TextInput {
    QB_UI_VIEW_CLASS(TextView)
public:
    TextView();
    explicit TextView(Rect frame);

    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    // Only the flag is stored: there is no changed() call, and a view that is already editing
    // stays first responder.
    void setEditable(bool on) { editable_ = on; }
    bool scrollEnabled = true;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;

    void setDelegate(const std::shared_ptr<TextViewDelegate>& d) { delegate_ = d; }
    // Returns null once the delegate is destroyed, and every check then passes.
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    // Typing is TextInput's; the return key types a new line.
    void returnKey() override;
    // takeKeyboard acts on this view itself, through its own becomeFirstResponder.
    View& textInputView() override { return *this; }

    // Lines of text_ wrapped by words within the frame's width less 16 points, with no height or
    // line limit.
    TextLayout layout() const;
    bool canBecomeFirstResponder() const override { return editable_; }
    bool isTextInput() const override { return true; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void touchesEnded(const Touches& touches) override;
    void describe(os::Value& out) const override;

protected:
    bool shouldChangeText(TextRange range, const std::string& replacement) override;
    void didChangeText() override;

private:
    // The default font is 12 points, smaller than the text field's 17.
    Font font_ = Font::systemFontOfSize(12);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace ui
