#pragma once
// Registration step 1, "register2" ("免费注册"): mobile number, password and the captcha. The
// next button checks the form, asks whether the number is free and, while that question is the
// latest thing done (isClicked), asks the verification server to check the captcha and send the
// SMS code; then step 2 ("register") comes with the number and the password.
#include <memory>

#include "account/AccountForm.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class RegisterViewController2 : public accountform::CaptchaForm {
public:
    static constexpr const char* kIdentifier = "register2";

    void viewDidLoad() override;

    // Actions.
    void registerNext();
    void refreshImage();
    void getCode();
    // The form complete and valid; else the first fault in its label.
    bool fieldIsEmpty();
    bool isClicked() const { return isClicked_; }

    void didCheckNewUsername(bool ok, const os::Value& json) override;
    void didVerifyCode(bool ok, const os::Value& json) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

    std::shared_ptr<ui::TextField> txtTel, txtPassword, txtCodeIamge;
    std::shared_ptr<ui::Label> lab_tel, lab_password, lab_codeimage;

private:
    void checkNumber();
    bool isClicked_ = false;
};
