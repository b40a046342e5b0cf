/*
 * Implements the shared screen helpers, with shownText as the one cap on server text: alert, toast
 * and progress put every title, message, label and field text through it before the view sees it.
 * The window-level toast and progress find the window through the application delegate and do
 * nothing, or return nullptr, when there is none. The failure-text functions are layered:
 * replyText reads a string member only, messageOr adds a fallback, and refusalOr and failureText
 * choose which fallback applies from ServerReply's view of the reply.
 */
#include "core/session/ScreenKit.h"

#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/UIAlertViewBlock.h"
#include "platform/os/Bundle.h"
#include "platform/os/Reachability.h"
#include "platform/ui/Window.h"

namespace kit {

std::string shownText(std::string_view text, size_t limit) {
    // Each code point takes at least one byte, so a text of at most limit bytes has at most limit
    // characters and is returned unchanged without counting.
    if (text.size() <= limit) return std::string(text);
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        // At the top of the loop count characters lie before byte i and more remain, so the cut
        // falls on a character boundary. Example: "abcdé" (6 bytes), limit 4: after a, b, c and d,
        // i is 4, so the result is "abcd…".
        if (count == limit) return std::string(text.substr(0, i)) + "…";
        // A lead byte and the continuation bytes it announces are one character; a stray byte is one.
        auto lead = static_cast<unsigned char>(text[i]);
        // A byte from 0x80 to 0xBF (a continuation with no lead) and a byte of 0xF8 or more each
        // count as one character.
        size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
        // The scan stops at the first byte that is not a continuation, so a sequence cut short
        // counts as one character and the next byte starts another.
        size_t end = i + 1;
        while (end < text.size() && end < i + length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        i = end;
    }
    // Reached when the bytes exceed limit but the characters do not, e.g. 200 Chinese characters
    // (600 bytes) under a limit of 300.
    return std::string(text);
}

void alert(const std::string& title, const std::string& message, std::optional<AlertButton> cancel,
           std::vector<AlertButton> others, const AlertStyle& style) {
    std::optional<std::string> cancelTitle;
    std::vector<std::string> otherTitles;
    // Filled in button order, the cancel button first, so an action's position equals the button
    // index the completion receives.
    std::vector<std::function<void(ui::AlertView&)>> actions;
    if (cancel) {
        cancelTitle = cancel->title;
        actions.push_back(std::move(cancel->action));
    }
    for (auto& b : others) {
        otherTitles.push_back(b.title);
        actions.push_back(std::move(b.action));
    }
    // The completion gets the index alone; the alert reaches it weakly (it holds the completion).
    auto a = std::make_shared<UIAlertViewBlock>(shownText(title, kMaxMessageLength), shownText(message, kMaxMessageLength),
                                                nullptr, cancelTitle, otherTitles);
    std::weak_ptr<UIAlertViewBlock> weak = a;
    a->setCompletion([weak, actions = std::move(actions)](bool, int index) {
        auto shown = weak.lock();
        // A stale alert or an index with no entry runs nothing; a button built without an action
        // has an empty function and only closes.
        if (!shown || index < 0 || static_cast<size_t>(index) >= actions.size()) return;
        if (const auto& action = actions[static_cast<size_t>(index)]) action(*shown);
    });
    a->setMessageAlignment(style.messageAlignment);
    if (style.input != ui::AlertView::Style::Default) {
        a->setAlertViewStyle(style.input);
        // The field text uses shownText's default limit, kMaxShownTextLength; the field is set
        // only when the alert gives back a first field.
        if (auto field = a->textFieldAtIndex(0)) field->setText(shownText(style.fieldText));
    }
    a->show();
}

std::shared_ptr<ui::HUD> toast(ui::View& view, const std::string& text, double yOffset, double seconds) {
    auto hud = view.add<ui::HUD>(view);
    hud->setLook({.mode = ui::HUD::Mode::Text, .labelText = shownText(text, kMaxMessageLength), .margin = 10, .yOffset = yOffset});
    hud->setRemoveFromSuperViewOnHide(true);
    hud->show(true);
    // Hiding is scheduled after seconds; setRemoveFromSuperViewOnHide then takes the HUD out of
    // view.
    hud->hide(true, seconds);
    return hud;
}

namespace {
std::shared_ptr<ui::Window> appWindow() {
    auto app = QBHelper::getAppdelegate();
    return app ? app->window() : nullptr;
}
}  // namespace

void toast(const std::string& text) {
    auto window = appWindow();
    if (!window) return;
    window->endEditing(true);
    // The old != window check keeps the window itself from being removed should it carry the tag.
    if (auto old = window->viewWithTag(kToastTag); old && old != window) old->removeFromSuperview();
    toast(*window, text)->setTag(kToastTag);
}

std::shared_ptr<ui::HUD> progress(ui::View& view, const std::string& text) {
    auto hud = view.add<ui::HUD>(view);
    hud->setLabelText(text.empty() ? os::Bundle::localizedString("alertMessage") : shownText(text, kMaxMessageLength));
    hud->setRemoveFromSuperViewOnHide(true);
    hud->show(true);
    return hud;
}

std::shared_ptr<ui::HUD> progress(const std::string& text) {
    auto window = appWindow();
    return window ? progress(*window, text) : nullptr;
}

std::string replyText(const os::Value& reply, const char* key) {
    const os::Value& v = reply[key];
    // A missing member, a number or any other non-string value gives "".
    return v.isString() ? v.str() : std::string();
}

std::string messageOr(const os::Value& reply, const std::string& fallback, const char* key) {
    std::string message = replyText(reply, key);
    return message.empty() ? fallback : message;
}

std::string refusalOr(const os::Value& reply, const std::string& fallback) {
    // A reply that is not a refusal gets fallback even when it carries a "Message".
    return ServerReply::isRefusal(reply) ? messageOr(reply, fallback) : fallback;
}

std::string failureText(const os::Value& reply, const std::string& whenReplied) {
    // No reply came: messageOr then finds no text and falls back to the localized "requestFaile".
    if (!ServerReply::answered(reply)) return failureText(reply);
    return whenReplied;
}

std::string failureText(const os::Value& reply) { return messageOr(reply, os::Bundle::localizedString("requestFaile")); }

bool reachableOrAlert() {
    auto app = QBHelper::getAppdelegate();
    if (!app) return false;
    if (app->isReachable()) return true;
    app->networkAlert(os::Bundle::localizedString("alertNetwork"));
    return false;
}

bool reachable() {
    auto app = QBHelper::getAppdelegate();
    auto reach = app ? app->hostReach() : nullptr;
    return reach ? reach->isReachable() : os::Reachability::currentStatus() != os::Reachability::NotReachable;
}

ui::Rect contentFrame(const ui::View& view, double bottom) {
    const auto& b = view.bounds();
    // Example: bounds 320 by 480 with bottom 44 gives y 64 and height 480 - 64 - 44 = 372.
    return ui::Rect(0, kBarsHeight, b.width(), b.height() - kBarsHeight - bottom);
}

ui::Rect contentStrip(const ui::View& view, double height) { return ui::Rect(0, kBarsHeight, view.bounds().width(), height); }

}  // namespace kit
