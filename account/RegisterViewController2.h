#pragma once
// Registration step 1, "register2" ("免费注册"): mobile number, password and the captcha. The
// next button checks the form, asks whether the number is free and, while that question is the
// latest thing done (isClicked), asks the verification server to check the captcha and send the
// SMS code; then step 2 ("register") comes with the number and the password.
#include <memory>

#include "account/AccountForm.h"
#include "core/session/User.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class RegisterViewController2 : public ui::ViewController,
                                public ui::TextFieldDelegate,
                                public ui::WebViewDelegate,
                                public UserDelegate {
public:
    static constexpr const char* kIdentifier = "register2";

    std::shared_ptr<User> userBll;

    void viewDidLoad() override;

    // Actions.
    void registerNext();
    void refreshImage();
    void getGuid();
    void getCode();
    // The form complete and valid; else the first fault in its label.
    bool fieldIsEmpty();
    bool isClicked() const { return isClicked_; }

    void didCheckNewUsername(bool ok, const os::Value& json) override;
    void didgetVeritifyCodeGetGuid(bool ok, const os::Value& json) override;
    void didVerifyCode(bool ok, const os::Value& json) override;
    void webViewDidFinishLoad(ui::WebView& wv) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

    std::shared_ptr<ui::TextField> txtTel, txtPassword, txtCodeIamge;
    std::shared_ptr<ui::Label> lab_tel, lab_password, lab_codeimage;
    std::shared_ptr<ui::WebView> wbCodeImage;

private:
    void checkNumber();
    std::shared_ptr<User> newClient();
    bool isClicked_ = false;
};
