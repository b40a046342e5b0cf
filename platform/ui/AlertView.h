#pragma once
// Alerts and action sheets, shown above everything in the window's alert layer (one alert at a time).
// Alert indexes: the cancel button is index 0 when there is one, the other buttons follow in
// order. Action-sheet indexes: the destructive button first, then the others, cancel last.
// A press calls clicked, then will-dismiss; did-dismiss follows on the next loop turn.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace ui {

class AlertView;
class ActionSheet;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, int index) {}
    virtual void willDismissWithButtonIndex(AlertView& alert, int index) {}
    virtual void didDismissWithButtonIndex(AlertView& alert, int index) {}
    virtual void willPresentAlertView(AlertView& alert) {}
    virtual void didPresentAlertView(AlertView& alert) {}
};

class AlertView : public View {
    QB_UI_VIEW_CLASS(AlertView)
public:
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };
    // The block form: called after the dismissal with the pressed index.
    using Handler = std::function<void(AlertView& alert, int index)>;

    AlertView(std::string title, std::string message, std::shared_ptr<AlertViewDelegate> delegate = nullptr,
              std::optional<std::string> cancelButtonTitle = std::nullopt, std::vector<std::string> otherButtonTitles = {});
    AlertView(const AlertView& other);

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::string& message() const { return message_; }
    void setMessage(std::string m);
    // Where the message lines up (the phone centres it; some screens set it left).
    TextAlignment messageAlignment() const { return messageAlignment_; }
    void setMessageAlignment(TextAlignment a);

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    std::optional<int> indexOfButtonWithTitle(const std::string& title) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int firstOtherButtonIndex() const;
    // The button the return key of the alert's last field presses: the first other button, else cancel.
    int defaultButtonIndex() const;

    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    // The text fields of the input styles (nothing for the default style).
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    void setDelegate(const std::shared_ptr<AlertViewDelegate>& d) { delegate_ = d; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setHandler(Handler h) { handler_ = std::move(h); }

    void show();
    bool isVisible() const { return visible_; }
    // A press on a button (tests and the buttons themselves).
    void pressButtonAtIndex(int index);
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The alerts shown and not yet dismissed, oldest first. Only the newest is on screen (in the
    // window); each one below comes back when the one above it goes.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    // Drops every shown alert and action sheet without calling anyone (a fresh test).
    static void forgetAllShown();

    void layoutSubviews() override;
    void describe(os::Value& out) const override;

private:
    void rebuild();
    void dismiss(int index, bool clicked);
    void focusFirstField();
    void returnKeyInField(int index);
    TextAlignment messageAlignment_ = TextAlignment::Center;
    std::string title_, message_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    Style style_ = Style::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    Handler handler_;
    bool visible_ = false;
};

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& sheet, int index) {}
    virtual void willDismissWithButtonIndex(ActionSheet& sheet, int index) {}
    virtual void didDismissWithButtonIndex(ActionSheet& sheet, int index) {}
};

class ActionSheet : public View {
    friend class AlertView;
    QB_UI_VIEW_CLASS(ActionSheet)
public:
    ActionSheet(std::string title, std::shared_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ActionSheet(const ActionSheet& other) = default;

    const std::string& title() const { return title_; }
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    std::optional<int> indexOfButtonWithTitle(const std::string& title) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    int firstOtherButtonIndex() const { return firstOther_; }
    void setDelegate(const std::shared_ptr<ActionSheetDelegate>& d) { delegate_ = d; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }

    // Shown at the bottom of the window, whichever view it is shown in.
    void showInView(View& view);
    bool isVisible() const { return visible_; }
    void pressButtonAtIndex(int index);
    void dismissWithClickedButtonIndex(int index, bool animated);
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

    void layoutSubviews() override;
    void describe(os::Value& out) const override;

private:
    void rebuild();
    void dismiss(int index, bool clicked);
    std::string title_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1, destructiveIndex_ = -1, firstOther_ = -1;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    bool visible_ = false;
};

}  // namespace ui
