/*
 * Builds the shared pieces of the account forms: a grey content view that ends editing when
 * tapped, a centred column for phone-sized layouts, and styled fields, labels and buttons placed
 * into a parent. withinLimit checks a pending text change against a character limit before a field
 * delegate accepts it. CaptchaForm owns the captcha web view and a User client. getGuid asks that
 * client for an identifier; didgetVeritifyCodeGetGuid stores it in the process-wide
 * captchaIdentifier and loads its picture; webViewDidFinishLoad then fixes the picture's scroll
 * position. Countdown wraps a repeating one-second timer that a screen starts and stops.
 */
#include "account/AccountForm.h"

#include "core/net/ServerApi.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layout.h"

namespace accountform {

ui::View& content(ui::ViewController& vc) {
    auto root = vc.view();
    auto box = root->add<ui::View>(kit::contentFrame(*root));
    box->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    box->setIdentifier("content");
    box->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
    // A tap beside the fields ends editing, as a tap on a row of the phone's form did.
    std::weak_ptr<ui::View> weak = box;
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto b = weak.lock()) b->endEditing(true);
    });
    // Touches still reach the fields and buttons under the tap, so tapping a button both ends
    // editing and presses it.
    tap->setCancelsTouchesInView(false);
    box->addGestureRecognizer(tap);
    return *box;
}

ui::View& form(ui::ViewController& vc) { return *ui::addCentredColumn(content(vc)); }

std::shared_ptr<ui::TextField> field(ui::View& parent, ui::Rect frame, const std::string& placeholder,
                                     const std::string& identifier, const std::shared_ptr<ui::TextFieldDelegate>& delegate) {
    auto f = parent.add<ui::TextField>(frame);
    f->setPlaceholder(placeholder);
    f->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    f->setCornerRadius(5);
    f->clearButtonMode = ui::TextField::ViewMode::WhileEditing;
    f->setIdentifier(identifier);
    f->setDelegate(delegate);
    return f;
}

std::shared_ptr<ui::Label> valueLabel(ui::View& parent, ui::Rect frame, const std::string& identifier) {
    auto l = parent.add<ui::Label>(frame);
    l->setFont(ui::Font::systemFontOfSize(15));
    l->setIdentifier(identifier);
    return l;
}

std::shared_ptr<ui::Label> messageLabel(ui::View& parent, ui::Rect frame, const std::string& identifier) {
    auto l = parent.add<ui::Label>(frame);
    l->setFont(ui::Font::systemFontOfSize(12));
    l->setTextColor(ui::Color::rgb255(220, 40, 40));
    l->setNumberOfLines(0);
    l->setIdentifier(identifier);
    return l;
}

std::shared_ptr<ui::Label> caption(ui::View& parent, ui::Rect frame, const std::string& text) {
    auto l = parent.add<ui::Label>(frame);
    l->setFont(ui::Font::systemFontOfSize(15));
    l->setText(text);
    return l;
}

std::shared_ptr<ui::Button> button(ui::View& parent, ui::Rect frame, const std::string& title, const std::string& identifier,
                                   const std::weak_ptr<const void>& owner, std::function<void()> action) {
    auto b = parent.add<ui::Button>(ui::Button::Type::RoundedRect, frame);
    b->setTitle(title);
    b->setIdentifier(identifier);
    // The action is moved into the target block and called with no arguments on each touch-up
    // inside; owner is handed to addTarget alongside it.
    b->addTarget(owner, ui::TouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
    return b;
}

bool withinLimit(const ui::TextField& tf, ui::TextRange range, const std::string& replacement, size_t limit) {
    const size_t before = ui::characterCount(tf.text());
    const size_t after = ui::characterCount(ui::replaceCharacters(tf.text(), range, replacement));
    // Example with limit 11: an 11-character text plus one pasted character gives after 12, above
    // both limit and before 11, so it is refused. A 14-character text losing one character gives
    // 13, not above before, so it passes.
    return after <= limit || after <= before;
}

std::string& captchaIdentifier() {
    // A function-local static: it is created empty on first use and shared by every caller for the
    // rest of the process.
    static std::string identifier;
    return identifier;
}

void CaptchaForm::addCaptchaView(ui::View& parent, ui::Rect frame) {
    wbCodeImage_ = parent.add<ui::WebView>(frame);
    wbCodeImage_->setIdentifier("wbCodeImage");
    wbCodeImage_->setCornerRadius(5);
    wbCodeImage_->setBorderWidth(1);
    wbCodeImage_->setBorderColor(ui::Color::rgb255(227, 227, 227));
    wbCodeImage_->setClipsToBounds(true);
    wbCodeImage_->setDelegate(self<ui::WebViewDelegate>());
}

void CaptchaForm::addRefreshButton(ui::View& parent, ui::Rect frame, const std::string& identifier,
                                   std::function<void()> action) {
    auto b = button(parent, frame, "看不清，换一张", identifier, weakSelf<CaptchaForm>(), std::move(action));
    b->titleLabel().setFont(ui::Font::systemFontOfSize(12));
}

std::shared_ptr<User> CaptchaForm::newClient() {
    // Each call replaces userBll_, so the earlier client is no longer held here and only the new
    // one has this screen as its delegate.
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    return userBll_;
}

std::string CaptchaForm::verifyFailureText(const os::Value& json) {
    return kit::failureText(json, kit::messageOr(json, kit::failureText(os::Value()), "msg"));
}

void CaptchaForm::getGuid() { newClient()->getVeritifyCodeGetGuid(); }

// The ok flag is not read: only a non-empty "guid" text counts as success.
void CaptchaForm::didgetVeritifyCodeGetGuid(bool, const os::Value& json) {
    std::string guid = kit::replyText(json, "guid");
    // Without a new captcha the one shown stays; the user hears why (看不清，换一张 did nothing else).
    if (guid.empty()) return kit::toast(kit::failureText(json, kit::failureText(os::Value())));
    // Without the web view the guid is dropped, so captchaIdentifier changes only when a picture
    // is loaded for the new identifier.
    if (!wbCodeImage_) return;
    captchaIdentifier() = guid;
    wbCodeImage_->loadRequest({ServerApi::verifyUrl("VerificationCode/CreateVerificationCode/?guid=%@", {guid})});
}

void CaptchaForm::webViewDidFinishLoad(ui::WebView& wv) {
    // Moves the page to a fixed offset, then turns scrolling off so the user cannot drag the
    // picture out of its frame.
    wv.scrollView().setContentOffset({110, -4});
    wv.scrollView().setScrollEnabled(false);
}

void Countdown::start(int seconds, Tick tick, bool fireNow) {
    // Stopping first means a restart cannot leave two timers ticking into this countdown.
    stop();
    auto left = std::make_shared<int>(seconds);
    timer_ = os::Timer::scheduled(1, true, [left, tick = std::move(tick)](os::Timer& t) {
        // left is decremented before tick. So start(3, tick) ticks 2, 1, 0, and the timer
        // invalidates itself on the tick that reaches 0. start(0, tick) ticks -1 once and stops.
        --*left;
        if (*left <= 0) t.invalidate();
        tick(*left);
    });
    if (fireNow) timer_->fire();
}

void Countdown::stop() {
    // Invalidation ends the repeating block; the reset then makes running() false.
    if (timer_) timer_->invalidate();
    timer_.reset();
}

}  // namespace accountform
