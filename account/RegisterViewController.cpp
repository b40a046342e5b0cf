/*
 * Runs registration step 2: the step-1 number is shown read-only, and the SMS code entered is sent
 * to the server through a fresh User when the code field is left or register is pressed. Only a
 * check started by the register button, and answered with the step-1 number, leads on to
 * phoneRegister. didRegist then either opens the sign-in screen with the number filled in or shows
 * the server's reason. Each request replaces userBll_, so only the latest User is held.
 */
#include "account/RegisterViewController.h"

#include "account/LoginViewController.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"

using namespace accountform;

void RegisterViewController::viewDidLoad() {
    setTitle("输入手机验证码");
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Plain));
    auto& v = form(*this);
    auto fields = self<ui::TextFieldDelegate>();
    auto weak = weakSelf<RegisterViewController>();
    caption(v, ui::Rect(20, 20, 80, 36), "手机号码");
    txtTel_ = field(v, ui::Rect(100, 20, 200, 36), "", "txtTel", fields);
    txtTel_->setEnabled(false);
    caption(v, ui::Rect(20, 70, 80, 36), "验证码");
    txtCode_ = field(v, ui::Rect(100, 70, 200, 36), "短信验证码", "txtCode", fields);
    txtCode_->keyboardType = ui::KeyboardType::NumberPad;
    lab_code_ = messageLabel(v, ui::Rect(100, 108, 200, 18), "lab_code");
    button(v, ui::Rect(20, 140, 280, 40), "注册", "registAction", weak, [this] { registAction(); });
    isCode_ = false;
    // Opened without step 1 there is nothing to register.
    if (registerUser_)
        txtTel_->setText(registerUser_->TEL);
    else
        lab_code_->setText("请先填写手机号码和密码");
}

bool RegisterViewController::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                           const std::string& replacement) {
    // Only the code field is limited, to 6 by withinLimit; any change to other fields is accepted.
    return &tf != txtCode_.get() || withinLimit(tf, range, replacement, 6);
}

bool RegisterViewController::textFieldShouldEndEditing(ui::TextField& tf) {
    // Leaving any field clears isCode_, so a check started by leaving the code field can never
    // register; only registAction sets the flag again.
    isCode_ = false;
    if (&tf != txtCode_.get()) return true;
    // Returning false on an empty code keeps the focus in the field while the prompt shows.
    if (tf.text().empty()) {
        lab_code_->setText("请输入短信验验证码");
        return false;
    }
    checkCode();
    return true;
}

bool RegisterViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

void RegisterViewController::checkCode() {
    // The previous User in userBll_ is replaced, so its reply is no longer owned here.
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->checkSMSCode(txtCode_->text());
}

bool RegisterViewController::fieldIsEmpty() {
    if (txtCode_->text().empty())
        lab_code_->setText("请输入短信验验证码");
    else
        checkCode();
    return true;
}

void RegisterViewController::registAction() {
    if (!registerUser_) return;
    fieldIsEmpty();
    // The flag is set only after the check has been sent, and didCheckSMSCode reads it when the
    // reply arrives. If the code was empty, no check goes out and the flag stays set for the next
    // check.
    isCode_ = true;
}

void RegisterViewController::didCheckSMSCode(bool, const os::Value& json) {
    // Valid only when the server names the number of step 1.
    if (!registerUser_ || kit::replyText(json) != registerUser_->TEL || registerUser_->TEL.empty()) {
        lab_code_->setText("验证码不正确，请重新输入");
        return;
    }
    // One press, one registration.
    if (isCode_) {
        isCode_ = false;
        phoneRegister();
    }
    // The message clears on any valid reply, whether or not a registration was started.
    lab_code_->setText("");
}

void RegisterViewController::phoneRegister() {
    // Only the password, number and code carry values; the other profile fields go as empty
    // strings.
    os::Value body = os::Value::object({{"Address", ""},
                                        {"Birthday", ""},
                                        {"NickName", ""},
                                        {"Sex", ""},
                                        {"UserName", ""},
                                        {"Password", registerUser_->PASSWORD},
                                        {"Tel", registerUser_->TEL},
                                        {"LoginCheckCode", txtCode_->text()}});
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->regist(body.toJson());
}

void RegisterViewController::didRegist(bool ok, const os::Value& json) {
    if (ok) {
        lab_code_->setText("");
        auto weak = weakSelf<RegisterViewController>();
        kit::alert("Velmora提醒您", "注册成功", kit::AlertButton("确定", [weak] {
                       auto self = weak.lock();
                       if (!self) return;
                       auto login = ScreenRegistry::instantiate(LoginViewController::kIdentifier);
                       if (!login) return;
                       if (auto form = std::dynamic_pointer_cast<LoginViewController>(login))
                           form->showAccount(self->registerUser_->TEL);
                       if (auto* nav = self->navigationController()) nav->pushViewController(login, false);
                   }));
        return;
    }
    QBAppStatistics::logEvent("registAction", "注册失败");
    // The server's reason, a refusal's too; "注册失败" where none came.
    std::string message = kit::messageOr(json, "注册失败");
    // The server's "已被使用" becomes a message about the account being taken; any other message is
    // shown as it came.
    kit::alert(os::Bundle::localizedString("alertTitle"), message == "已被使用" ? "您注册的Velmora通行证已使用" : message,
               {"确定"});
}
