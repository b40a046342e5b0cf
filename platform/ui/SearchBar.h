/*
 * The bar owns its field and cancel button through shared pointers. It forwards text, placeholder,
 * keyboard type and first-responder calls straight to the field, so none of these keep state of
 * their own. The delegate is held weakly: the caller must keep it alive, and once it is destroyed
 * every notification is skipped. Each delegate method has a default, so a delegate overrides only
 * what it needs.
 */
#pragma once
// A search field with an optional cancel button; its delegate hears text changes and the
// keyboard's search button.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace ui {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    // Returning false stops the field from starting to edit.
    virtual bool searchBarShouldBeginEditing(SearchBar& sb) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar& sb) {}
    virtual void searchBarTextDidEndEditing(SearchBar& sb) {}
    virtual void textDidChange(SearchBar& sb, const std::string& text) {}
    virtual void searchBarSearchButtonClicked(SearchBar& sb) {}
    virtual void searchBarCancelButtonClicked(SearchBar& sb) {}
};

class SearchBar : public View {
    QB_UI_VIEW_CLASS(SearchBar)
public:
    SearchBar();
    explicit SearchBar(Rect frame);
    // The copy shares the same delegate; its subview pointers are rebound in didCopy.
    SearchBar(const SearchBar& other);

    // Read live from the field each time; the bar keeps no copy.
    std::string text() const { return field_->text(); }
    void setText(const std::string& text);
    std::string placeholder() const { return field_->placeholder(); }
    void setPlaceholder(const std::string& p) { field_->setPlaceholder(p); }
    // Derived from the button's hidden flag, which setShowsCancelButton sets.
    bool showsCancelButton() const { return !cancel_->isHidden(); }
    void setShowsCancelButton(bool on, bool animated = false);
    KeyboardType keyboardType() const { return field_->keyboardType; }
    void setKeyboardType(KeyboardType t) { field_->keyboardType = t; }
    Color tintColor;

    void setDelegate(const std::shared_ptr<SearchBarDelegate>& d) { delegate_ = d; }
    // Null once the delegate object has been destroyed.
    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

    // Valid only while the bar lives; both subviews exist from construction onward.
    TextField& textField() { return *field_; }
    Button& cancelButton() { return *cancel_; }
    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field_->resignFirstResponder(); }

    // Input: typing goes to the field; the keyboard's search key and the cancel button.
    void searchButton();
    void cancel();

    void layoutSubviews() override;

protected:
    // Rebinds field_ and cancel_ to the copy's own subviews and rewires them.
    void didCopy(const View& original) override;

private:
    void wire();
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    // Weak, so the bar never keeps its delegate alive.
    std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace ui
