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
    auto& v = content(*this);
    auto fields = self<ui::TextFieldDelegate>();
    std::weak_ptr<const void> owner = weak_from_this();
    caption(v, ui::Rect(20, 20, 80, 36), "手机号码");
    txtTel_ = field(v, ui::Rect(100, 20, 200, 36), "请输入手机号码", "txtTel", fields);
    txtTel_->keyboardType = ui::KeyboardType::NumberPad;
    lab_tel_ = messageLabel(v, ui::Rect(100, 58, 200, 18), "lab_tel");
    caption(v, ui::Rect(20, 80, 80, 36), "密码");
    txtPassword_ = field(v, ui::Rect(100, 80, 200, 36), "6-20位字母或数字", "txtPassword", fields);
    txtPassword_->setSecureTextEntry(true);
    lab_password_ = messageLabel(v, ui::Rect(100, 118, 200, 18), "lab_password");
    caption(v, ui::Rect(20, 140, 80, 36), "验证码");
    txtCodeIamge_ = field(v, ui::Rect(100, 140, 90, 36), "验证码", "txtCodeIamge", fields);
    addCaptchaView(v, ui::Rect(196, 140, 104, 36));
    addRefreshButton(v, ui::Rect(196, 178, 104, 24), "refreshImage", [this] { refreshImage(); });
    lab_codeimage_ = messageLabel(v, ui::Rect(100, 180, 90, 18), "lab_codeimage");
    auto next = button(v, ui::Rect(20, 220, 280, 40), "下一步", "registerNext", owner, [this] { registerNext(); });
    ui::keepAboveKeyboard(v.sharedSelf(), next);
    getGuid();
}

void RegisterViewController2::refreshImage() { getGuid(); }

bool RegisterViewController2::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                            const std::string& replacement) {
    size_t limit = &tf == txtTel_.get() ? 11 : &tf == txtPassword_.get() ? 20 : 4;
    return withinLimit(tf, range, replacement, limit);
}

namespace {
// The password's fault, or "".
std::string passwordFault(const std::string& password) {
    size_t n = ui::characterCount(password);
    if (password.empty()) return "请输入密码";
    if (n < 6 || n > 20) return "密码长度为6-20个字符";
    if (!QBValidateHelper::isValidateChar(password)) return "密码不能存在非法字符";
    return "";
}
}  // namespace

void RegisterViewController2::textFieldDidEndEditing(ui::TextField& tf) {
    isClicked_ = false;
    if (&tf == txtTel_.get()) {
        if (tf.text().empty()) return lab_tel_->setText("请输入手机号码");
        if (!QBValidateHelper::isMobileNumber(tf.text())) return lab_tel_->setText("您输入的手机号码不正确");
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
    checkNumber();
}

void RegisterViewController2::didCheckNewUsername(bool ok, const os::Value& json) {
    if (!ok) return lab_tel_->setText(kit::replyText(json));
    lab_tel_->setText("");
    // One press, one verification: the answer to an earlier check must not send a second one.
    if (!isClicked_) return;
    isClicked_ = false;
    getCode();
}

void RegisterViewController2::getCode() {
    newClient()->postVeritifyCodeGetCode(captchaIdentifier(), txtCodeIamge_->text(), txtTel_->text(), "2");
}

void RegisterViewController2::didVerifyCode(bool ok, const os::Value& json) {
    if (ok) {
        auto next = ScreenRegistry::instantiateAs<RegisterViewController>(RegisterViewController::kIdentifier);
        if (!next) return;
        next->registerUser = RegisterUser{txtTel_->text(), txtPassword_->text()};
        ScreenRegistry::push(*this, next);
        return;
    }
    std::string message = kit::failureText(json, kit::replyText(json, "msg"));
    auto weak = weakSelf<RegisterViewController2>();
    kit::alert("Velmora提醒您", message, kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) self->getGuid();
               }));
}
