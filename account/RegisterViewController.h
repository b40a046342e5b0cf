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

    // The number and password of step 1, set before the screen is shown.
    void setRegisterUser(RegisterUser user) { registerUser_ = std::move(user); }

    const std::shared_ptr<ui::TextField>& txtTelForTesting() const { return txtTel_; }
    const std::shared_ptr<ui::TextField>& txtCodeForTesting() const { return txtCode_; }
    const std::shared_ptr<ui::Label>& lab_codeForTesting() const { return lab_code_; }
    bool isCodeForTesting() const { return isCode_; }

    void viewDidLoad() override;

    void registAction();

    void didCheckSMSCode(bool ok, const os::Value& json) override;
    void didRegist(bool ok, const os::Value& json) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

private:
    bool fieldIsEmpty();
    void phoneRegister();
    void checkCode();

    std::optional<RegisterUser> registerUser_;
    std::shared_ptr<User> userBll_;
    std::shared_ptr<ui::TextField> txtTel_, txtCode_;
    std::shared_ptr<ui::Label> lab_code_;
    bool isCode_ = false;
};
