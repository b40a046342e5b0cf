/*
 * Three password-recovery screens. FindPassWord2 takes a phone number or e-mail address and a
 * captcha. It asks whether that account name is free, and on a press it verifies the captcha once
 * the reply says the name is taken. A verified phone goes on to FindPassWord3; a verified e-mail
 * ends with an alert and the login screen. FindPassWord3 checks the SMS code when its field loses
 * focus and posts the code with a new password before returning to login.
 * FindPasswordViewController is a separate e-mail form that starts recovery through User. A shared
 * weak pointer lets only one step-one screen run its button countdown at a time.
 */
#include "account/FindPassWord2ViewController.h"

#include <regex>

#include "account/LoginViewController.h"
#include "core/session/QBValidateHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

using namespace accountform;

namespace {

// The screen whose countdown runs: one at a time.
std::weak_ptr<FindPassWord2ViewController>& runningCountdown() {
    // Weak, so a screen that has closed is not kept alive by holding the slot.
    static std::weak_ptr<FindPassWord2ViewController> screen;
    return screen;
}

// Shown under the account field; the next one under the password field on both screens that use
// it.
const char* kAccountFault = "请输入正确的邮箱地址，手机号码";
const char* kPasswordFault = "请输入6-20位数字、字母或常用符号";

}  // namespace

void pushLoginScreen(ui::ViewController& opener, bool animated) {
    auto login = ScreenRegistry::instantiate(LoginViewController::kIdentifier);
    // Nothing is pushed unless the opener is in a navigation controller and the registry produced
    // a screen.
    if (auto* nav = opener.navigationController(); nav && login) nav->pushViewController(login, animated);
}

// ---- Step 1

void FindPassWord2ViewController::viewDidLoad() {
    setTitle("找回密码");
    auto& v = form(*this);
    auto fields = self<ui::TextFieldDelegate>();
    auto weak = weakSelf<FindPassWord2ViewController>();
    caption(v, ui::Rect(20, 20, 280, 20), "请输入注册时的手机号码或邮箱地址");
    txtAccountName_ = field(v, ui::Rect(20, 44, 280, 36), "手机号码/邮箱地址", "txtAccountName", fields);
    lbAccountName_ = messageLabel(v, ui::Rect(20, 82, 280, 18), "lbAccountName");
    txtSMS_ = field(v, ui::Rect(20, 106, 150, 36), "验证码", "txtSMS", fields);
    txtSMS_->clearButtonMode = ui::TextField::ViewMode::Never;
    // The captcha image sits beside the code field, at the same height.
    addCaptchaView(v, ui::Rect(180, 106, 120, 36));
    // A tap on the captcha image fetches a new one. Not cancelling touches lets the image still
    // receive them.
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->handleSingleTap();
    });
    tap->setCancelsTouchesInView(false);
    wbCodeImage_->addGestureRecognizer(tap);
    // Unlike a tap on the image, the refresh button also clears the captcha message.
    addRefreshButton(v, ui::Rect(180, 144, 120, 24), "changCode", [this] { changCode(); });
    lbSMS_ = messageLabel(v, ui::Rect(20, 144, 150, 18), "lbSMS");
    btnFindpwd_ = button(v, ui::Rect(20, 184, 280, 40), "找回密码", "btnFindpwd", weak, [this] { findPassword(); });
    // Keeps the recovery button visible above the keyboard.
    ui::keepAboveKeyboard(v.sharedSelf(), btnFindpwd_);
    // Loads the first captcha as soon as the form is built.
    getGuid();
    isTel_ = isEmail_ = false;
    isClicked_ = false;
}

void FindPassWord2ViewController::changCode() {
    lbSMS_->setText("");
    getGuid();
}

void FindPassWord2ViewController::handleSingleTap() { getGuid(); }

void FindPassWord2ViewController::hideKey() { view()->endEditing(true); }

bool FindPassWord2ViewController::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                                const std::string& replacement) {
    // Only the code field is limited, to four characters; the other fields accept any change.
    return &tf != txtSMS_.get() || withinLimit(tf, range, replacement, 4);
}

bool FindPassWord2ViewController::checkAccount() {
    const std::string& name = txtAccountName_->text();
    // An '@' anywhere makes the name be judged as an e-mail address; anything else is judged as a
    // mobile number.
    bool email = name.find('@') != std::string::npos;
    // On a failed format check no request is sent, and isEmail_ and isTel_ keep their earlier
    // values.
    if (email ? !QBValidateHelper::isValidateEmail(name) : !QBValidateHelper::isMobileNumber(name)) return false;
    isEmail_ = email;
    isTel_ = !email;
    // The kind sent ("Email" or "Tel") follows the same '@' test.
    newClient()->checkNewUsername(name, email ? "Email" : "Tel");
    return true;
}

void FindPassWord2ViewController::textFieldDidEndEditing(ui::TextField& tf) {
    newClient();
    // Leaving a field cancels a pending press. The name check it sends then only clears the label
    // instead of starting a verification.
    isClicked_ = false;
    if (&tf == txtAccountName_.get()) {
        if (!checkAccount()) lbAccountName_->setText(kAccountFault);
    } else if (&tf == txtSMS_.get()) {
        lbSMS_->setText(tf.text().empty() ? "请输入验证码" : "");
    }
}

bool FindPassWord2ViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

// Returns true only when both fields are filled and the account passes checkAccount. Checks run in
// that order and stop at the first failure, which sets its own message. checkAccount also sends
// the name check, and its reply carries the press forward.
bool FindPassWord2ViewController::fieldIsEmpty() {
    if (txtAccountName_->text().empty()) {
        lbAccountName_->setText(kAccountFault);
        return false;
    }
    if (txtSMS_->text().empty()) {
        lbSMS_->setText("请输入验证码");
        return false;
    }
    if (!checkAccount()) {
        lbAccountName_->setText(kAccountFault);
        lbSMS_->setText("");
        return false;
    }
    return true;
}

void FindPassWord2ViewController::findPassword() {
    if (!fieldIsEmpty()) return;
    // The countdown starts as soon as the local checks pass, before any reply.
    fireGetCaptchTimer();
    // didCheckNewUsername reads this flag to know that the reply belongs to a press.
    isClicked_ = true;
}

void FindPassWord2ViewController::fireGetCaptchTimer() {
    // Another screen's running countdown is ended, re-enabling its button, before this screen
    // takes the slot.
    if (auto other = runningCountdown().lock(); other && other.get() != this) other->endCountdown();
    runningCountdown() = self<FindPassWord2ViewController>();
    // The button stays disabled until timeMethod brings second_ from 10 down to 0. That takes ten
    // ticks, and then endCountdown re-enables it.
    second_ = 10;
    btnFindpwd_->setEnabled(false);
    std::weak_ptr<FindPassWord2ViewController> weak = runningCountdown();
    // The tick reaches the screen only through the weak pointer, so a closed screen receives
    // nothing.
    countdown_.start(10, [weak](int) {
        if (auto self = weak.lock()) self->timeMethod();
    });
}

void FindPassWord2ViewController::timeMethod() {
    --second_;
    if (second_ <= 0) endCountdown();
}

void FindPassWord2ViewController::endCountdown() {
    countdown_.stop();
    // Reset so the next press counts down from 10 again.
    second_ = 10;
    btnFindpwd_->setEnabled(true);
}

void FindPassWord2ViewController::didCheckNewUsername(bool ok, const os::Value&) {
    // An ok reply means the name is not registered, so the label says so for the kind found by
    // checkAccount. Nothing goes further.
    if (ok) {
        lbAccountName_->setText(isEmail_ ? "该邮箱地址尚未注册" : isTel_ ? "该手机号码尚未注册" : "");
        return;
    }
    // A taken name with no press pending only clears the label.
    if (!isClicked_) return lbAccountName_->setText("");
    // One press, one verification.
    isClicked_ = false;
    getCode();
}

void FindPassWord2ViewController::getCode() {
    // Sends the captcha identifier, the typed code and the account name, followed by a fixed "1".
    newClient()->postVeritifyCodeGetCode(captchaIdentifier(), txtSMS_->text(), txtAccountName_->text(), "1");
}

void FindPassWord2ViewController::didVerifyCode(bool ok, const os::Value& json) {
    auto weak = weakSelf<FindPassWord2ViewController>();
    // A phone account continues to the SMS-code step. An e-mail account gets the reply's "msg"
    // text and goes to login once the alert is dismissed.
    if (ok && isTel_) {
        ScreenRegistry::push(*this, ScreenRegistry::instantiate(FindPassWord3ViewController::kIdentifier));
    } else if (ok && isEmail_) {
        kit::alert("Velmora提示您", kit::replyText(json, "msg"), kit::AlertButton("确定", [weak] {
                       if (auto self = weak.lock()) pushLoginScreen(*self);
                   }));
    } else {
        std::string message = verifyFailureText(json);
        // Any other result shows the failure text and fetches a new captcha when the alert is
        // dismissed.
        kit::alert("Velmora", message, kit::AlertButton("确定", [weak] {
                       if (auto self = weak.lock()) self->getGuid();
                   }));
    }
}

// ---- Step 2

void FindPassWord3ViewController::viewDidLoad() {
    setTitle("重置密码");
    auto& v = form(*this);
    auto fields = self<ui::TextFieldDelegate>();
    auto weak = weakSelf<FindPassWord3ViewController>();
    // The left item replaces the usual back action: it pushes the login screen.
    navigationItem().setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->backToLogin();
        }));
    caption(v, ui::Rect(20, 20, 280, 20), "短信验证码已发送到您的手机");
    txtSMS_ = field(v, ui::Rect(20, 44, 280, 36), "短信验证码", "txtSMS", fields);
    txtSMS_->keyboardType = ui::KeyboardType::NumberPad;
    lbSMS_ = messageLabel(v, ui::Rect(20, 82, 280, 18), "lbSMS");
    txtPassword_ = field(v, ui::Rect(20, 106, 280, 36), "新密码", "txtPassword", fields);
    txtPassword_->setSecureTextEntry(true);
    lbPassword_ = messageLabel(v, ui::Rect(20, 144, 280, 18), "lbPassword");
    auto reset = button(v, ui::Rect(20, 176, 280, 40), "重置密码", "motifyPassword", weak, [this] { motifyPassword(); });
    ui::keepAboveKeyboard(v.sharedSelf(), reset);
}

bool FindPassWord3ViewController::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                                const std::string& replacement) {
    // The SMS code is limited to 6 characters and the password to 20.
    return withinLimit(tf, range, replacement, &tf == txtSMS_.get() ? 6 : 20);
}

namespace {
bool passwordPasses(const std::string& p) {
    // Counts characters, not bytes. Lengths 6 to 20 inclusive pass, so 5 fails and 20 passes, and
    // the characters must also satisfy isValidateChar.
    size_t n = ui::characterCount(p);
    return n >= 6 && n <= 20 && QBValidateHelper::isValidateChar(p);
}
}  // namespace

void FindPassWord3ViewController::textFieldDidEndEditing(ui::TextField& tf) {
    if (&tf == txtSMS_.get()) {
        // An empty code only shows the prompt. Otherwise a new User checks the code and
        // didCheckSMSCode updates the label.
        if (tf.text().empty()) return lbSMS_->setText("请输入获取的短信验证码");
        userBll_ = std::make_shared<User>();
        userBll_->setDelegate(self<UserDelegate>());
        userBll_->checkSMSCode(tf.text());
    } else if (&tf == txtPassword_.get()) {
        lbPassword_->setText(passwordPasses(tf.text()) ? "" : kPasswordFault);
    }
}

bool FindPassWord3ViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

void FindPassWord3ViewController::hideKeyboard() { view()->endEditing(true); }

void FindPassWord3ViewController::didCheckSMSCode(bool ok, const os::Value& json) {
    // A rejected code shows the reply text cut to kMaxMessageLength.
    lbSMS_->setText(ok ? "" : kit::shownText(kit::replyText(json), kit::kMaxMessageLength));
}

void FindPassWord3ViewController::motifyPassword() {
    // Runs the same rules as passwordPasses, one by one, so only a length failure also gets the
    // field's border.
    if (txtSMS_->text().empty()) return lbSMS_->setText("请输入短信验证码");
    const std::string& p = txtPassword_->text();
    if (p.empty()) return lbPassword_->setText(kPasswordFault);
    size_t n = ui::characterCount(p);
    if (n < 6 || n > 20) {
        txtPassword_->setBorderWidth(1);
        return lbPassword_->setText(kPasswordFault);
    }
    if (!QBValidateHelper::isValidateChar(p)) return lbPassword_->setText(kPasswordFault);
    lbSMS_->setText("");
    lbPassword_->setText("");
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    // The code goes as Key and the new password as Value in one JSON object.
    userBll_->motifyPassword(os::Value::object({{"Key", txtSMS_->text()}, {"Value", p}}).toJson());
}

void FindPassWord3ViewController::didMotifyPassword(bool ok, const os::Value& json) {
    if (!ok) {
        // A failure shows the reply's failure text. Success tells the user to sign in again, then
        // opens login.
        std::string message = kit::failureText(json);
        return kit::alert(os::Bundle::localizedString("alertTitle"), message, {"关闭"});
    }
    auto weak = weakSelf<FindPassWord3ViewController>();
    kit::alert("Velmora提醒您", "密码重置成功，请重新登录", kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) pushLoginScreen(*self);
               }));
}

// Pushes the login screen on top of the stack rather than popping back.
void FindPassWord3ViewController::backToLogin() { pushLoginScreen(*this); }

// ---- The e-mail form

void FindPasswordViewController::viewDidLoad() {
    setTitle("找回密码");
    auto& v = form(*this);
    auto weak = weakSelf<FindPasswordViewController>();
    caption(v, ui::Rect(20, 20, 280, 20), "请输入注册时的邮箱地址");
    emailField_ = field(v, ui::Rect(20, 44, 280, 36), "邮箱地址", "emailField", self<ui::TextFieldDelegate>());
    button(v, ui::Rect(20, 96, 280, 40), "发送", "findPasswordClick", weak, [this] { findPasswordClick(); });
}

void FindPasswordViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The e-mail keyboard is set again on each appearance.
    emailField_->keyboardType = ui::KeyboardType::EmailAddress;
}

namespace {
bool matchesOwnPattern(const std::string& address) {
    // The pattern backtracks on long runs; no address is that long.
    if (address.size() > 254) return false;
    // regex_match needs the whole address to match: word runs joined by '-', '+' or '.', then '@',
    // then a domain that must contain at least one '.' followed by a word run. A domain with no
    // dot fails.
    static const std::regex pattern(R"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)");
    return std::regex_match(address, pattern);
}
}  // namespace

void FindPasswordViewController::findPasswordClick() {
    const std::string& address = emailField_->text();
    // An empty field and a failed pattern each stop with their own alert before any request.
    if (address.empty()) return kit::alert(os::Bundle::localizedString("alertTitle"), "邮箱不能为空！", {"OK"});
    if (!matchesOwnPattern(address))
        return kit::alert(os::Bundle::localizedString("alertTitle"), "您输入的邮箱格式不正确！", {"OK"});
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->findPassword(address);
}

void FindPasswordViewController::didFindPassword(bool ok, const os::Value& json) {
    // The reply's text is shown whatever the outcome. Only an ok reply also leaves the form.
    kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
    if (ok) backClick();
}

void FindPasswordViewController::backClick() {
    // Pops only while this form is the top screen, so a late reply does not pop some other screen.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() == this) nav->popViewControllerAnimated(true);
}

void FindPasswordViewController::closeKeyboard() { emailField_->resignFirstResponder(); }
