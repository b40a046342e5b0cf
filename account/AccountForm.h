#pragma once
// What the account forms share: their fields, inline message labels and buttons, the typing
// limits, the process-wide captcha of registration and recovery, and the one-second countdowns
// of their buttons.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/session/User.h"
#include "platform/os/Timer.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace accountform {

// The screen's content below the navigation bar, in a view of its own on the forms' grey.
ui::View& content(ui::ViewController& vc);
// A column of the phone's width in the middle of that content, for a form laid out for the phone
// (on the phone the column is the whole content).
ui::View& form(ui::ViewController& vc);
// A rounded text field with its clear button while editing, placed in parent.
std::shared_ptr<ui::TextField> field(ui::View& parent, ui::Rect frame, const std::string& placeholder,
                                     const std::string& identifier, const std::shared_ptr<ui::TextFieldDelegate>& delegate);
// The inline message beside a field (red, small; the empty text clears it).
std::shared_ptr<ui::Label> messageLabel(ui::View& parent, ui::Rect frame, const std::string& identifier);
std::shared_ptr<ui::Label> caption(ui::View& parent, ui::Rect frame, const std::string& text);
// A value shown beside its caption (15 points).
std::shared_ptr<ui::Label> valueLabel(ui::View& parent, ui::Rect frame, const std::string& identifier);
// A button sending action while owner lives.
std::shared_ptr<ui::Button> button(ui::View& parent, ui::Rect frame, const std::string& title, const std::string& identifier,
                                   const std::weak_ptr<const void>& owner, std::function<void()> action);

// Whether a change leaves the field within limit characters. A change that would make a longer
// text is refused whole, so pasted text keeps the limit too; one that shortens is always allowed.
bool withinLimit(const ui::TextField& tf, ui::TextRange range, const std::string& replacement, size_t limit);

// The captcha identifier that registration and recovery share: every identifier either receives
// replaces it, every verification sends it.
std::string& captchaIdentifier();

// The screens with a captcha (registration, recovery): its picture in a web view, a new captcha
// on demand, and the client whose answers the screen hears. Each request gets a new client, so
// the answer to an older one goes nowhere.
class CaptchaForm : public ui::ViewController, public ui::TextFieldDelegate, public ui::WebViewDelegate, public UserDelegate {
public:
    const std::shared_ptr<ui::WebView>& wbCodeImageForTesting() const { return wbCodeImage_; }

    // Asks for a new captcha; its picture follows.
    void getGuid();
    // A reply with a text "guid" makes it the identifier and loads its picture; any other keeps
    // the captcha shown, with the failure's text in a toast.
    void didgetVeritifyCodeGetGuid(bool ok, const os::Value& json) override;
    // Once the picture has loaded: its part with the characters in the frame, scrolling off.
    void webViewDidFinishLoad(ui::WebView& wv) override;

protected:
    // The web view of the captcha's picture, framed, in parent.
    void addCaptchaView(ui::View& parent, ui::Rect frame);
    // The button "看不清，换一张" under the picture.
    void addRefreshButton(ui::View& parent, ui::Rect frame, const std::string& identifier, std::function<void()> action);
    std::shared_ptr<User> newClient();
    // The text of a captcha check (VerifyCode) that failed: the verification server's "msg", a
    // refusal's reason, else "requestFaile".
    static std::string verifyFailureText(const os::Value& json);

    // Made by addCaptchaView; a screen may add its own gestures to it.
    std::shared_ptr<ui::WebView> wbCodeImage_;

private:
    std::shared_ptr<User> userBll_;
};

// A countdown of whole seconds on the main loop: tick(left) each second, left counting down from
// seconds - 1 to 0, then it ends. It holds nothing of its screen: the screen holds it (and ends it
// by ending or dropping it), the tick checks the screen is still there.
class Countdown {
public:
    using Tick = std::function<void(int left)>;
    ~Countdown() { stop(); }
    // fireNow: the first tick comes at once instead of after a second.
    void start(int seconds, Tick tick, bool fireNow = false);
    void stop();
    bool running() const { return timer_ && timer_->isValid(); }

private:
    std::shared_ptr<os::Timer> timer_;
};

}  // namespace accountform
