/*
 * Builds and drives the first registration screen: number, password and captcha fields, each with
 * a message label below it, a captcha picture that getGuid reloads, and a 下一步 button. Each field
 * is checked when its editing ends, and the whole form is checked again on 下一步. The number then
 * goes to the server through checkNumber, and didCheckNewUsername moves on to getCode only while
 * the isClicked_ flag set by registerNext still stands. didVerifyCode either pushes the next
 * registration screen with the number and password, or shows an alert whose button loads a new
 * captcha.
 */
#include "account/RegisterViewController2.h"

#include "account/RegisterViewController.h"
#include "core/session/QBValidateHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"

using namespace accountform;

void RegisterViewController2::viewDidLoad() {
    setTitle("免费注册");
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    auto& v = form(*this);
    auto fields = self<ui::TextFieldDelegate>();
    auto weak = weakSelf<RegisterViewController2>();
    // Rows close enough that the first field and 下一步 both show above the keyboard.
    caption(v, ui::Rect(20, 8, 80, 32), "手机号码");
    txtTel_ = field(v, ui::Rect(100, 8, 200, 32), "请输入手机号码", "txtTel", fields);
    txtTel_->keyboardType = ui::KeyboardType::NumberPad;
    lab_tel_ = messageLabel(v, ui::Rect(100, 41, 200, 15), "lab_tel");
    caption(v, ui::Rect(20, 56, 80, 32), "密码");
    txtPassword_ = field(v, ui::Rect(100, 56, 200, 32), "6-20位字母或数字", "txtPassword", fields);
    txtPassword_->setSecureTextEntry(true);
    lab_password_ = messageLabel(v, ui::Rect(100, 89, 200, 15), "lab_password");
    caption(v, ui::Rect(20, 104, 80, 32), "验证码");
    txtCodeIamge_ = field(v, ui::Rect(100, 104, 90, 32), "验证码", "txtCodeIamge", fields);
    addCaptchaView(v, ui::Rect(196, 102, 104, 36));
    addRefreshButton(v, ui::Rect(196, 139, 104, 20), "refreshImage", [this] { refreshImage(); });
    lab_codeimage_ = messageLabel(v, ui::Rect(100, 137, 90, 15), "lab_codeimage");
    auto next = button(v, ui::Rect(20, 160, 280, 32), "下一步", "registerNext", weak, [this] { registerNext(); });
    ui::keepAboveKeyboard(v.sharedSelf(), next);
    // The first captcha is requested as soon as the view is built, so one is loading before the
    // user reaches that row.
    getGuid();
}

void RegisterViewController2::refreshImage() { getGuid(); }

bool RegisterViewController2::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                            const std::string& replacement) {
    // Lengths are counted in characters. The number allows 11, the password 20, and any other
    // field allows 4; on this screen that is only the captcha field.
    size_t limit = &tf == txtTel_.get() ? 11 : &tf == txtPassword_.get() ? 20 : 4;
    return withinLimit(tf, range, replacement, limit);
}

namespace {
// The password's fault, or "".
std::string passwordFault(const std::string& password) {
    size_t n = ui::characterCount(password);
    // Emptiness is tested before length, so an empty password gets its own message and not the
    // 6-20 one.
    if (password.empty()) return "请输入密码";
    if (n < 6 || n > 20) return "密码长度为6-20个字符";
    if (!QBValidateHelper::isValidateChar(password)) return "密码不能存在非法字符";
    return "";
}
}  // namespace

void RegisterViewController2::textFieldDidEndEditing(ui::TextField& tf) {
    // Ending any field's editing cancels a pending 下一步 press. A number check that answers after
    // that only updates the number label, and the user must press again to get a code.
    isClicked_ = false;
    if (&tf == txtTel_.get()) {
        if (tf.text().empty()) return lab_tel_->setText("请输入手机号码");
        if (!QBValidateHelper::isMobileNumber(tf.text())) return lab_tel_->setText("您输入的手机号码不正确");
        // Only a number that passes the local format check is sent to the server; its answer comes
        // back in didCheckNewUsername.
        checkNumber();
    } else if (&tf == txtPassword_.get()) {
        lab_password_->setText(passwordFault(tf.text()));
    } else if (&tf == txtCodeIamge_.get()) {
        lab_codeimage_->setText(tf.text().empty() ? "请输入验证码" : "");
    }
}

bool RegisterViewController2::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

void RegisterViewController2::checkNumber() { newClient()->checkNewUsername(txtTel_->text(), "Tel"); }

// Returns true only when the form is complete and valid. It checks in a fixed order: number,
// password, captcha, then the password rules. Only the first fault found is written to a label, so
// with both number and password empty, only the number label changes.
bool RegisterViewController2::fieldIsEmpty() {
    if (txtTel_->text().empty()) {
        lab_tel_->setText("请输入手机号码");
        return false;
    }
    if (txtPassword_->text().empty()) {
        lab_password_->setText("请输入密码");
        return false;
    }
    if (txtCodeIamge_->text().empty()) {
        lab_codeimage_->setText("请输入验证码");
        return false;
    }
    if (auto fault = passwordFault(txtPassword_->text()); !fault.empty()) {
        lab_password_->setText(fault);
        return false;
    }
    return true;
}

void RegisterViewController2::registerNext() {
    if (!fieldIsEmpty()) return;
    isClicked_ = true;
    // 下一步 asks about the number again even if the end of editing already did, because only an
    // answer that arrives while isClicked_ is set leads on to getCode.
    checkNumber();
}

void RegisterViewController2::didCheckNewUsername(bool ok, const os::Value& json) {
    // A taken number says why (a refusal too); a check that failed otherwise says so, or 下一步
    // would do nothing the user can see.
    if (!ok) return lab_tel_->setText(kit::shownText(kit::failureText(json), kit::kMaxMessageLength));
    lab_tel_->setText("");
    // One press, one verification: the answer to an earlier check must not send a second one.
    if (!isClicked_) return;
    isClicked_ = false;
    getCode();
}

void RegisterViewController2::getCode() {
    // The captcha identifier and the typed captcha go with the number, so the server checks the
    // picture before it sends the SMS code.
    newClient()->postVeritifyCodeGetCode(captchaIdentifier(), txtCodeIamge_->text(), txtTel_->text(), "2");
}

void RegisterViewController2::didVerifyCode(bool ok, const os::Value& json) {
    if (ok) {
        auto next = ScreenRegistry::instantiateAs<RegisterViewController>(RegisterViewController::kIdentifier);
        // Nothing happens when the registry gives no screen of that type for the identifier.
        if (!next) return;
        next->setRegisterUser(RegisterUser{txtTel_->text(), txtPassword_->text()});
        ScreenRegistry::push(*this, next);
        return;
    }
    std::string message = verifyFailureText(json);
    auto weak = weakSelf<RegisterViewController2>();
    // The alert's button loads a new captcha, since the one just typed has been used. The screen
    // is held weakly, so an alert that outlives the screen does nothing.
    kit::alert("Velmora提醒您", message, kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) self->getGuid();
               }));
}
