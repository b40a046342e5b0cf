/*
 * Drives four account screens: the security settings, the password change, the e-mail verification
 * notice and the web-mail view. The settings screen shows the bound phone and e-mail from
 * AccountSession, asks User for the primary identity, and swaps its two rows when that identity is
 * the phone; a Center request changes the e-mail. The password screen checks the old password
 * against the session and, once Center accepts the change, stores the new one and goes to sign-in.
 * The web-mail screen watches each loaded page, and when a page from the API server's origin holds
 * a JSON answer, it acts on that answer.
 */
#include "account/SecuritySetupViewController.h"

#include <algorithm>

#include "account/AccountSession.h"
#include "account/AccountSettings.h"
#include "account/LoginViewController.h"
#include "account/PersonalDataViewController.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBValidateHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace accountform;

namespace {

// The key is written into the session's user info by AccountSession::updateUserInfo, which edits
// it in place, so other keys are left as they were.
void setUserInfo(const std::string& key, const os::Value& value) {
    AccountSession::updateUserInfo([&](os::Value& info) { info.set(key, value); });
}

// The origin of a URL: scheme, host and port, lower case; "" when it has none.
std::string originOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    // When no "/", "?" or "#" follows, end is npos and substr keeps the whole string.
    auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    for (auto& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

// The rows of the security settings, in the 320-point column: captions on the left, values from
// x 110; the first row's status picture stands at its right end, the second row lies on its
// 300-point button.
constexpr double kRowHeight = 40, kRowGap = 10, kValueX = 110;
// The first value is narrower because the status picture sits at x 270 in the same row.
constexpr double kFirstValueWidth = 155, kSecondValueWidth = 190;
// The most lines a value takes: enough for the longest address (254 characters) at 13 points.
constexpr int kMaxValueLines = 14;

// A value in its width, whole: on one line at 15 points, else at 13, else broken into lines at 13.
// Returns the height of its row.
double fitValue(ui::Label& label, double width) {
    // One line with tail truncation is set first, so a label that had wrapped earlier is measured
    // again as a single line.
    label.setNumberOfLines(1);
    label.setLineBreakMode(ui::LineBreakMode::TruncateTail);
    for (double size : {15.0, 13.0}) {
        auto font = ui::Font::systemFontOfSize(size);
        label.setFont(font);
        // The first size at which the text fits on one line wins; the row then keeps the standard
        // 40-point height.
        if (ui::TextMeasure::lineWidth(label.text(), font) <= width) return kRowHeight;
    }
    auto lines = ui::TextMeasure::layout(label.text(), label.font(), width, ui::TextMeasure::kUnlimited, kMaxValueLines);
    label.setNumberOfLines(kMaxValueLines);
    // The 8 points are room above and below the lines. Example: a layout 50 points high gives a
    // 58-point row, while one 20 points high still gives 40.
    return std::max(kRowHeight, lines.size.height + 8);
}

}  // namespace

// ---- Security settings

void SecuritySetupViewController::viewDidLoad() {
    setTitle("安全设置");
    auto& v = form(*this);
    auto weak = weakSelf<SecuritySetupViewController>();
    // Placed by layoutRows once their texts are in.
    lab_tel_ = caption(v, ui::Rect(), "手机号码:");
    lab_phone_ = valueLabel(v, ui::Rect(), "lab_phone");
    imageV1_ = v.add<ui::ImageView>(ui::Rect());
    imageV1_->setIdentifier("imageV1");
    // The e-mail row is a control of its own, out of use once the primary identity is known;
    // the change has its own button below.
    btnEmail_ = v.add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect());
    btnEmail_->setIdentifier("btnEmail");
    lab_email_ = caption(v, ui::Rect(), "安全邮箱:");
    labemail_ = valueLabel(v, ui::Rect(), "labemail");
    btnModifyEmail_ = button(v, ui::Rect(), "修改安全邮箱", "modifyEmail", weak, [this] { modifyEmail(); });
    btnPassword_ = button(v, ui::Rect(), "修改密码", "pwdSettingClick", weak, [this] { pwdSettingClick(); });
    // setInformation lays the rows out before GetPrimary is sent, so the screen is filled from the
    // session before the server answers.
    setInformation();
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->GetPrimary();
}

void SecuritySetupViewController::setInformation() {
    const os::Value info = AccountSession::userInfo();
    std::string tel = info["Tel"].stringValue(), email = info["Email"].stringValue();
    // lbphone_ keeps what the first row showed at load time: the number, or 未绑定 when the stored
    // value does not look like a mobile number.
    lbphone_ = QBValidateHelper::isMobileNumber(tel) ? tel : "未绑定";
    lab_phone_->setText(lbphone_);
    // An address that fails validation is shown as kNoEmail, which boundEmail then reads as "".
    labemail_->setText(QBValidateHelper::isValidateEmail(email) ? email : kNoEmail);
    layoutRows();
}

void SecuritySetupViewController::layoutRows() {
    // Worked example with two one-line values: the first row is at 20 and its picture at 30; the
    // second row starts at 70, with its button from 68 to 112; the buttons are at 120 and 170.
    double y = 20;
    const double first = fitValue(*lab_phone_, kFirstValueWidth);
    lab_tel_->setFrame(ui::Rect(20, y, 90, first));
    lab_phone_->setFrame(ui::Rect(kValueX, y, kFirstValueWidth, first));
    imageV1_->setFrame(ui::Rect(270, y + first / 2 - 10, 20, 20));
    y += first + kRowGap;
    const double second = fitValue(*labemail_, kSecondValueWidth);
    // The button extends 2 points above and below the row, so the whole row sits on it.
    btnEmail_->setFrame(ui::Rect(10, y - 2, 300, second + 4));
    lab_email_->setFrame(ui::Rect(20, y, 90, second));
    labemail_->setFrame(ui::Rect(kValueX, y, kSecondValueWidth, second));
    y += second + kRowGap;
    btnModifyEmail_->setFrame(ui::Rect(20, y, 280, 40));
    btnPassword_->setFrame(ui::Rect(20, y + 50, 280, 40));
}

void SecuritySetupViewController::didGetPrimary(bool, const os::Value& json) {
    const os::Value info = AccountSession::userInfo();
    // A missing value counts as not empty.
    auto notEmpty = [](const os::Value& v) { return !v.isString() || !v.str().empty(); };
    if (notEmpty(info["Tel"]) || notEmpty(info["Email"])) imageV1_->setImage(ui::Image::imageNamed("center_up"));
    // The e-mail row stays disabled whatever the answer, even when the request failed.
    btnEmail_->setEnabled(false);
    // Only a "tel" answer changes the layout. Any other answer leaves the rows as setInformation
    // set them.
    if (kit::replyText(json) != "tel") return;
    isTel_ = true;
    lab_tel_->setText("邮      箱:");
    lab_email_->setText("手机号码:");
    // After the swap, the second row shows the phone and the first row shows the e-mail, which is
    // why emailRow follows isTel_.
    labemail_->setText(kit::shownText(info["Tel"].stringValue()));
    std::string email = info["Email"].stringValue();
    lab_phone_->setText(email.empty() ? kNoEmail : kit::shownText(email));
    layoutRows();
}

std::string SecuritySetupViewController::boundEmail() {
    // The shown text is read back, not the session, so the value offered for editing is what the
    // user sees.
    const std::string& shown = emailRow().text();
    return shown == kNoEmail ? std::string() : shown;
}

void SecuritySetupViewController::modifyEmail() {
    auto weak = weakSelf<SecuritySetupViewController>();
    kit::alert("修改邮箱", "", {"取消"},
               {kit::AlertButton("修改",
                                 [weak](ui::AlertView& alert) {
                                     if (auto self = weak.lock()) self->changeEmail(alert);
                                 })},
               kit::AlertStyle::textInput(boundEmail()));
}

void SecuritySetupViewController::changeEmail(ui::AlertView& alert) {
    std::string address = alert.textFieldAtIndex(0)->text();
    // Entering the address already shown does nothing, and no request is sent.
    if (address == boundEmail()) return;
    if (!QBValidateHelper::isValidateEmail(address))
        return kit::alert(os::Bundle::localizedString("alertTitle"), "请输入正确的安全邮箱地址", {"OK"});
    // Stops without a request when kit::reachableOrAlert returns false.
    if (!kit::reachableOrAlert()) return;
    // The address is kept because the reply comes after the alert has gone, and
    // didSetPersonalDetails stores this copy.
    strEmail_ = address;
    // Each change makes its own Center with this screen as delegate.
    centerBll_ = std::make_shared<Center>();
    centerBll_->setDelegate(self<CenterDelegate>());
    centerBll_->setPersonalDetails(os::Value::object({{"Email", address}}).toJson());
}

void SecuritySetupViewController::didSetPersonalDetails(bool ok, const os::Value& json) {
    if (!ok) return kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
    kit::alert(os::Bundle::localizedString("alertTitle"), kit::replyText(json), {"OK"});
    // The session and the row both take the new address, and the rows are laid out again, since a
    // longer address can make its row taller.
    setUserInfo("Email", strEmail_);
    emailRow().setText(strEmail_);
    layoutRows();
}

void SecuritySetupViewController::pwdSettingClick() {
    ScreenRegistry::push(*this, ScreenRegistry::instantiate(PasswordSettingViewController::kIdentifier));
}

// ---- Password change

void PasswordSettingViewController::viewDidLoad() {
    setTitle("修改密码");
    auto& v = form(*this);
    auto fields = self<ui::TextFieldDelegate>();
    auto weak = weakSelf<PasswordSettingViewController>();
    // Rows close enough that the first field and 提交 both show above the keyboard.
    auto row = [&](double y, const std::string& title, const std::string& id, const std::string& labelId) {
        caption(v, ui::Rect(20, y, 80, 32), title);
        auto f = field(v, ui::Rect(100, y, 200, 32), "", id, fields);
        f->setSecureTextEntry(true);
        return std::make_pair(f, messageLabel(v, ui::Rect(100, y + 33, 200, 15), labelId));
    };
    std::tie(oldPasswordField_, lab_oldPwd_) = row(10, "旧密码", "oldPasswordField", "lab_oldPwd");
    std::tie(setPasswordField_, lab_newPwd_) = row(58, "新密码", "setPasswordField", "lab_newPwd");
    std::tie(setPasswordField2_, lab_newPwd2_) = row(106, "确认密码", "setPasswordField2", "lab_newPwd2");
    auto submit = button(v, ui::Rect(20, 156, 280, 38), "提交", "submitClickBtn", weak, [this] { submitClickBtn(); });
    ui::keepAboveKeyboard(v.sharedSelf(), submit);
}

namespace {

const std::string& sessionPassword() {
    static std::string pwd;
    // The session password is read again on each call, so a change stored by didResetPassWord is
    // picked up. The returned reference is to a static that the next call overwrites.
    pwd = QBHelper::getAppdelegate()->userSession()["userInfo"]["Pwd"].stringValue();
    return pwd;
}

// The new password's fault, or "".
std::string newPasswordFault(const std::string& p, const std::string& old) {
    size_t n = ui::characterCount(p);
    // Length is tested first, so a too-short password equal to the old one reports length.
    // Equality with the old password is tested only once the other rules pass.
    if (n < 6 || n > 20) return "*密码长度为6-20个字符";
    if (!QBValidateHelper::isValidateChar(p)) return "*密码不能存在非法字符";
    if (p == old) return "*新密码不能和旧密码一样";
    return "";
}

}  // namespace

bool PasswordSettingViewController::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                                  const std::string& replacement) {
    // The field still holds the text from before the edit, so the text after the edit is built
    // here and checked instead.
    const std::string next = ui::replaceCharacters(tf.text(), range, replacement);
    // An empty old-password field shows no fault while the user types; the empty case is reported
    // only on 提交.
    if (&tf == oldPasswordField_.get())
        lab_oldPwd_->setText(next.empty() || next == sessionPassword() ? "" : "*密码错误");
    else if (&tf == setPasswordField_.get())
        lab_newPwd_->setText(newPasswordFault(next, oldPasswordField_->text()));
    else if (&tf == setPasswordField2_.get())
        lab_newPwd2_->setText(next == setPasswordField_->text() ? "" : "*密码不一致");
    // Typing is never refused; the faults only show up in the labels.
    return true;
}

bool PasswordSettingViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

bool PasswordSettingViewController::fieldIsEmpty() {
    const std::string& old = oldPasswordField_->text();
    if (old.empty()) {
        lab_oldPwd_->setText("*旧密码不能为空");
        return false;
    }
    // The old password must equal the session's stored password before anything is sent to the
    // server.
    if (old != sessionPassword()) {
        lab_oldPwd_->setText("*密码错误");
        return false;
    }
    // Each label is cleared once its check passes, so faults fixed since the last press disappear.
    lab_oldPwd_->setText("");
    if (auto fault = newPasswordFault(setPasswordField_->text(), old); !fault.empty()) {
        lab_newPwd_->setText(fault);
        return false;
    }
    lab_newPwd_->setText("");
    if (setPasswordField2_->text() != setPasswordField_->text()) {
        lab_newPwd2_->setText("*密码不一致");
        return false;
    }
    lab_newPwd2_->setText("");
    return true;
}

void PasswordSettingViewController::submitClickBtn() {
    if (!fieldIsEmpty()) return;
    if (!kit::reachableOrAlert()) return;
    // The password as sent is kept, so the reply stores exactly that even if the field changes
    // while the request is pending.
    sentPassword_ = setPasswordField_->text();
    centerBll_ = std::make_shared<Center>();
    centerBll_->setDelegate(self<CenterDelegate>());
    centerBll_->getResetPassWord(oldPasswordField_->text(), sentPassword_);
}

void PasswordSettingViewController::didResetPassWord(bool ok, const os::Value& json) {
    // An empty reply counts as a failure even when ok is true.
    if (!ok || json.isNone()) return kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
    // The session and the saved sign-in hold the new password, so that the re-login timer and a
    // later change use it.
    setUserInfo("Pwd", sentPassword_);
    AccountSession::replaceSavedPassword(sentPassword_);
    kit::alert(os::Bundle::localizedString("alertTitle"), "密码修改成功，请重新登录", {"OK"});
    // After the change, a fresh sign-in screen is pushed.
    ScreenRegistry::push(*this, ScreenRegistry::instantiate(LoginViewController::kIdentifier));
}

// ---- E-mail verification

void EmailVerifyViewController::viewDidLoad() {
    setTitle("验证");
    auto& v = form(*this);
    auto weak = weakSelf<EmailVerifyViewController>();
    imageView_ = v.add<ui::ImageView>(ui::Rect(20, 20, 40, 40));
    imageView_->setImage(ui::Image::imageNamed("center_message"));
    // The text starts 30 points right of the icon's left edge and 40 points below its top, at (50,
    // 60).
    const ui::Point at{imageView_->frame().origin.x + 30, imageView_->frame().origin.y + 40};
    auto sentence = v.add<ui::Label>(ui::Rect(at.x, at.y, 0, 0));
    sentence->setIdentifier("sentence");
    QBHelper::setLabel(*sentence, "我们发送了一封验证邮件到" + email_ + ",请到您的邮箱收信，并点击其中的链接验证您的邮箱。", 18,
                       220);
    auto address = v.add<ui::Label>(ui::Rect(at.x, at.y, 0, 0));
    address->setIdentifier("address");
    QBHelper::setLabel(*address, "                    " + email_, 18, 220);
    address->setTextColor(ui::Color::rgb255(255, 0, 0));
    // The buttons sit 20 points below wherever QBHelper::setLabel left the sentence's frame.
    const double y = sentence->frame().origin.y + sentence->frame().size.height + 20;
    btn_reSendEmail_ = button(v, ui::Rect(20, y, 130, 40), "重新发送", "btn_reSendEmail", weak, [this] { reSendEmail(); });
    btn_emailVerify_ = button(v, ui::Rect(170, y, 130, 40), "去邮箱验证", "btn_emailVerify", weak,
                              [this] { emailVerifySubmit(); });
}

void EmailVerifyViewController::reSendEmail() {
    if (!kit::reachableOrAlert()) return;
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->reSendEmail(os::Value::object({{"Email", email_}}).toJson());
    // remainTime_ is reset on every press, and timing counts it down on each tick.
    remainTime_ = 60;
    auto weak = weakSelf<EmailVerifyViewController>();
    countdown_.start(
        60,
        [weak](int) {
            // The screen is held weakly, so a tick after the screen is gone does nothing.
            if (auto self = weak.lock()) self->timing();
        },
        true);
}

void EmailVerifyViewController::timing() {
    // Worked example: the first tick takes 60 to 59, disables the button and titles it 重新发送（59）.
    // The 60th tick reaches 0, stops the countdown, and restores the enabled button with its plain
    // title.
    --remainTime_;
    btn_reSendEmail_->setEnabled(false);
    btn_reSendEmail_->setTitle("重新发送（" + std::to_string(remainTime_) + "）", ui::StateDisabled);
    if (remainTime_ <= 0) {
        countdown_.stop();
        btn_reSendEmail_->setEnabled(true);
        btn_reSendEmail_->setTitle("重新发送");
    }
}

// Whatever kit::failureText gives for the reply is shown as a toast, whether or not the request
// succeeded.
void EmailVerifyViewController::didReSendEmail(bool, const os::Value& json) { kit::toast(kit::failureText(json)); }

void EmailVerifyViewController::emailVerifySubmit() {
    auto web = ScreenRegistry::instantiateAs<EmailWebViewController>(EmailWebViewController::kIdentifier);
    if (!web) return;
    // AccountSettings::webMailUrl turns the address into the mail site to open.
    web->setEmailUrl(AccountSettings::webMailUrl(email_));
    ScreenRegistry::push(*this, web);
}

// ---- Web mail

void EmailWebViewController::viewDidLoad() {
    setTitle("邮箱验证");
    auto& v = content(*this);
    emailWebView_ = v.add<ui::WebView>(v.bounds());
    emailWebView_->setIdentifier("emailWebView");
    emailWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    emailWebView_->setDelegate(self<ui::WebViewDelegate>());
    emailWebView_->loadRequest({emailUrl_});
}

void EmailWebViewController::webViewDidStartLoad(ui::WebView&) {
    // For sites that AccountSettings::loadsInManySteps marks, only the first start of a load adds
    // an overlay, since the flag is never cleared. Every other site gets an overlay for each
    // start.
    if (AccountSettings::loadsInManySteps(emailUrl_)) {
        if (isActivityIndicator_) return;
        isActivityIndicator_ = true;
    }
    // The overlay covers the whole view, and its spinner is centred on it.
    auto overlay = view()->add<ui::View>(ui::Rect(0, 0, view()->bounds().size.width, view()->bounds().size.height));
    overlay->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    overlay->setTag(kOverlayTag);
    auto spinner = overlay->add<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::White);
    spinner->setFrame(ui::Rect(overlay->frame().size.width / 2 - 16, overlay->frame().size.height / 2 - 16, 32, 32));
    spinner->startAnimating();
}

void EmailWebViewController::removeOverlay() {
    // viewWithTag can return the view itself when it carries the tag, so that case is left alone.
    // Each call removes at most one overlay.
    if (auto overlay = view()->viewWithTag(kOverlayTag); overlay && overlay != view()) overlay->removeFromSuperview();
}

void EmailWebViewController::didFailLoadWithError(ui::WebView&, const std::string&) { removeOverlay(); }

bool EmailWebViewController::isServerAnswer(const std::string& pageUrl) {
    std::string origin = originOf(pageUrl);
    // A page URL with no origin never matches, even when the API base URL has none either.
    return !origin.empty() && origin == originOf(ServerApi::apiBaseUrl());
}

void EmailWebViewController::webViewDidFinishLoad(ui::WebView& wv) {
    removeOverlay();
    if (!isServerAnswer(wv.request().url)) return;
    // The page's visible text is parsed as JSON. Pages that are not a JSON object are ignored, so
    // ordinary mail pages pass through untouched.
    auto answer = os::Value::parseJson(wv.stringByEvaluatingJavaScriptFromString("document.documentElement.innerText"));
    if (!answer || !answer->isObject()) return;
    // The page is blanked, so the raw answer is not left on screen behind the alert.
    wv.stringByEvaluatingJavaScriptFromString("document.documentElement.innerHTML=''");
    const os::Value body = (*answer)["Body"];
    // An answer with a missing or null Body gives no alert.
    if (body.isNoneOrNull()) return;
    auto weak = weakSelf<EmailWebViewController>();
    kit::alert(os::Bundle::localizedString("alertTitle"), kit::replyText(*answer),
               kit::AlertButton("确定", [weak, verified = body.boolValue()] {
                   auto self = weak.lock();
                   if (!self) return;
                   if (!verified) {
                       // When the answer is not verified, the OK button pops back to the previous
                       // screen.
                       if (auto* nav = self->navigationController()) nav->popViewControllerAnimated(true);
                       return;
                   }
                   auto login = ScreenRegistry::instantiate(LoginViewController::kIdentifier);
                   // When it is verified, sign-in becomes the new root, and setIsStolen(true) is
                   // set first when that screen is a LoginScreen.
                   if (auto stolen = std::dynamic_pointer_cast<LoginScreen>(login)) stolen->setIsStolen(true);
                   ScreenRegistry::makeRoot(login, true);
               }));
}
