#pragma once
// Registration step 2, "register" ("输入手机验证码"): the SMS code. Leaving the code field asks the
// server whether the code is valid; the register button asks too and, while that question is the
// latest thing done (isCode), registers once the server names the number of step 1. Success leads
// to the sign-in screen with the number filled in.
#include <memory>
#include <optional>

#include "account/AccountForm.h"
#include "account/RegisterUser.h"
#include "core/session/User.h"
#include "platform/ui/ViewController.h"

class RegisterViewController : public ui::ViewController, public ui::TextFieldDelegate, public UserDelegate {
public:
    static constexpr const char* kIdentifier = "register";

    // Set by step 1 before the screen is shown.
    std::optional<RegisterUser> registerUser;
    std::shared_ptr<User> userBll;

    void viewDidLoad() override;

    void registAction();
    bool fieldIsEmpty();
    void phoneRegister();
    bool isCode() const { return isCode_; }

    void didCheckSMSCode(bool ok, const os::Value& json) override;
    void didRegist(bool ok, const os::Value& json) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

    std::shared_ptr<ui::TextField> txtTel, txtCode;
    std::shared_ptr<ui::Label> lab_code;

private:
    void checkCode();
    bool isCode_ = false;
};
