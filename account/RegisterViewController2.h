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

    const std::shared_ptr<ui::TextField>& txtTelForTesting() const { return txtTel_; }
    const std::shared_ptr<ui::TextField>& txtPasswordForTesting() const { return txtPassword_; }
    const std::shared_ptr<ui::TextField>& txtCodeIamgeForTesting() const { return txtCodeIamge_; }
    const std::shared_ptr<ui::Label>& lab_telForTesting() const { return lab_tel_; }
    const std::shared_ptr<ui::Label>& lab_passwordForTesting() const { return lab_password_; }
    const std::shared_ptr<ui::Label>& lab_codeimageForTesting() const { return lab_codeimage_; }
    bool isClickedForTesting() const { return isClicked_; }

    void viewDidLoad() override;

    // Actions.
    void registerNext();

    void didCheckNewUsername(bool ok, const os::Value& json) override;
    void didVerifyCode(bool ok, const os::Value& json) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

private:
    void refreshImage();
    void getCode();
    // The form complete and valid; else the first fault in its label.
    bool fieldIsEmpty();
    void checkNumber();

    std::shared_ptr<ui::TextField> txtTel_, txtPassword_, txtCodeIamge_;
    std::shared_ptr<ui::Label> lab_tel_, lab_password_, lab_codeimage_;
    bool isClicked_ = false;
};
