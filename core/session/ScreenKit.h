#pragma once
// The chores every screen shares, done one way: alerts, toasts, the text of a failed request,
// the network check, the frame below the bars. Main thread only. Folder helpers keep only their
// folder's own words and build on these.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HUD.h"

namespace kit {

// A button of an alert and what it does once the alert has gone (nothing: it only closes it).
// The action may take the alert, to read what was typed into its fields.
struct AlertButton {
    std::string title;
    std::function<void(ui::AlertView&)> action;

    AlertButton(std::string t) : title(std::move(t)) {}
    AlertButton(const char* t) : title(t) {}
    template <class F>
    requires std::invocable<F&> AlertButton(std::string t, F f)
        : title(std::move(t)), action([f = std::move(f)](ui::AlertView&) mutable { f(); }) {}
    template <class F>
    requires std::invocable<F&, ui::AlertView&> &&(!std::invocable<F&>)AlertButton(std::string t, F f)
        : title(std::move(t)), action(std::move(f)) {}
};

// How an alert looks: its input style (with the first field's text) and where its message lines up.
struct AlertStyle {
    ui::AlertView::Style input = ui::AlertView::Style::Default;
    std::string fieldText;
    ui::TextAlignment messageAlignment = ui::TextAlignment::Center;

    // One plain text field holding text.
    static AlertStyle textInput(std::string text = {}) {
        AlertStyle s;
        s.input = ui::AlertView::Style::PlainTextInput;
        s.fieldText = std::move(text);
        return s;
    }
    // The message lined up on the left.
    static AlertStyle leftAligned() {
        AlertStyle s;
        s.messageAlignment = ui::TextAlignment::Left;
        return s;
    }
};

// ---- Text from a server as a screen shows it. A reply may hold any amount of text; every view
// that shows some takes it through shownText, so that no reply makes a screen (and the page that
// draws it) lay out and send megabytes. Alerts and toasts do so themselves.
// The most characters an alert's title or message, or a toast, shows: a message is a sentence.
constexpr size_t kMaxMessageLength = 300;
// The most characters any other view shows of one server text (a name, an announcement, a note):
// a note of twenty thousand characters is shown whole, and laying out this many takes a few
// milliseconds.
constexpr size_t kMaxShownTextLength = 50000;
// text when it has at most limit characters; else its first limit characters and "…". Counted
// in code points, never cutting one (a byte that is not UTF-8 counts as one).
std::string shownText(std::string_view text, size_t limit = kMaxShownTextLength);

// Shows an alert; its title and message are shown cut to kMaxMessageLength characters and its
// field's text to kMaxShownTextLength. The cancel button, when there is one, has index 0 and the
// others follow. Each button's action runs after the dismissal, on the next loop turn.
void alert(const std::string& title, const std::string& message, std::optional<AlertButton> cancel,
           std::vector<AlertButton> others = {}, const AlertStyle& style = {});

// A text toast on view for seconds (touches pass through), yOffset points below the middle; it
// leaves view once hidden. The text is shown cut to kMaxMessageLength characters.
std::shared_ptr<ui::HUD> toast(ui::View& view, const std::string& text, double yOffset = 150, double seconds = 1.0);

// A toast on the application's window, where screens show them: the keyboard goes down first and
// a toast still shown there (tagged kToastTag) is replaced. Nothing without a window.
constexpr int kToastTag = 10086;
void toast(const std::string& text);

// The overlay that says a screen is busy: a spinner over view with text (the localized
// "alertMessage" when empty), blocking touches until its hide(true), after which it leaves view.
std::shared_ptr<ui::HUD> progress(ui::View& view, const std::string& text = {});
// The same over the application's window; nullptr without one.
std::shared_ptr<ui::HUD> progress(const std::string& text = {});

// ---- The text of a failed request. What a screen gets for one is None (nothing came), a refusal
// (the server's reason for an HTTP error status, ServerReply::isRefusal) or a reply that came and
// failed. A reason that is not a text, or is empty, counts as none.
// A text member of a reply ("Message" unless the service names another); "" when it is missing or
// not a text.
std::string replyText(const os::Value& reply, const char* key = "Message");
// The reply's text under key, or fallback when it has none (a reply that did not come has none).
std::string messageOr(const os::Value& reply, const std::string& fallback, const char* key = "Message");
// A refusal's reason; fallback for any other reply, and for none.
std::string refusalOr(const os::Value& reply, const std::string& fallback);
// The localized "requestFaile" when no reply came, a refusal's reason, else whenReplied.
std::string failureText(const os::Value& reply, const std::string& whenReplied);
// The reply's own "Message" (a refusal's reason), or "requestFaile" when it has none.
std::string failureText(const os::Value& reply);

// Whether the application delegate sees a network; when it does not, its network alert
// ("alertNetwork") shows.
// Without a delegate the reachability is unknown and counts as none (no alert: there is nobody
// to show it), as the flag reads 0 until the delegate has set it.
bool reachableOrAlert();
// Whether the network is there now, with no alert (a screen that stays quiet offline): the
// delegate's watch when it has one, else the system's own status.
bool reachable();

// The height of the status and navigation bars at the top of a screen.
constexpr double kBarsHeight = 64;
// The part of view below the bars, less bottom points at its foot (a toolbar's).
ui::Rect contentFrame(const ui::View& view, double bottom = 0);
// A strip of height points at the top of that part (a search bar's).
ui::Rect contentStrip(const ui::View& view, double height);

}  // namespace kit
