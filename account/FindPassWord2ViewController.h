#pragma once
// Password recovery step 1 ("找回密码"): the account (a mobile number or an e-mail address) and
// the captcha. The button checks the form, is out of use for 10 seconds and asks whether the
// account exists; while that question is the latest thing done (isClicked) an existing account
// goes on to the verification, which sends an SMS code (then step 2) or a recovery mail (then
// the sign-in screen). One countdown runs at a time, whichever screen started it.
#include <memory>

#include "account/AccountForm.h"
#include "core/session/User.h"
#include "platform/ui/ViewController.h"

class FindPassWord2ViewController : public accountform::CaptchaForm {
public:
    static constexpr const char* kIdentifier = "FindPassWord2ViewController";

    const std::shared_ptr<ui::TextField>& txtAccountNameForTesting() const { return txtAccountName_; }
    const std::shared_ptr<ui::TextField>& txtSMSForTesting() const { return txtSMS_; }
    const std::shared_ptr<ui::Label>& lbAccountNameForTesting() const { return lbAccountName_; }
    const std::shared_ptr<ui::Button>& btnFindpwdForTesting() const { return btnFindpwd_; }
    bool isTelForTesting() const { return isTel_; }
    bool isClickedForTesting() const { return isClicked_; }
    int secondForTesting() const { return second_; }

    void viewDidLoad() override;

    void findPassword();

    void didCheckNewUsername(bool ok, const os::Value& json) override;
    void didVerifyCode(bool ok, const os::Value& json) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

private:
    void changCode();
    void handleSingleTap();
    void hideKey();
    void getCode();
    bool fieldIsEmpty();
    void fireGetCaptchTimer();
    // A tick of the countdown: second goes down; at 0 the button is free again.
    void timeMethod();
    // The form check of the account; when it passes, the existence check goes out.
    bool checkAccount();
    void endCountdown();

    std::shared_ptr<ui::TextField> txtAccountName_, txtSMS_;
    std::shared_ptr<ui::Label> lbAccountName_, lbSMS_;
    std::shared_ptr<ui::Button> btnFindpwd_;
    bool isTel_ = false, isEmail_ = false, isClicked_ = false;
    int second_ = 10;
    accountform::Countdown countdown_;
};

// Step 2 ("重置密码"): the SMS code and a new password; the server finds the account by the code.
class FindPassWord3ViewController : public ui::ViewController, public ui::TextFieldDelegate, public UserDelegate {
public:
    static constexpr const char* kIdentifier = "FindPassWord3ViewController";

    const std::shared_ptr<ui::TextField>& txtSMSForTesting() const { return txtSMS_; }
    const std::shared_ptr<ui::TextField>& txtPasswordForTesting() const { return txtPassword_; }
    const std::shared_ptr<ui::Label>& lbSMSForTesting() const { return lbSMS_; }
    const std::shared_ptr<ui::Label>& lbPasswordForTesting() const { return lbPassword_; }

    void viewDidLoad() override;

    void motifyPassword();

    void didMotifyPassword(bool ok, const os::Value& json) override;
    void didCheckSMSCode(bool ok, const os::Value& json) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

private:
    void backToLogin();
    void hideKeyboard();
    std::shared_ptr<User> userBll_;
    std::shared_ptr<ui::TextField> txtSMS_, txtPassword_;
    std::shared_ptr<ui::Label> lbSMS_, lbPassword_;
};

// The e-mail form: asks the API server to send a recovery mail to an address.
class FindPasswordViewController : public ui::ViewController, public ui::TextFieldDelegate, public UserDelegate {
public:
    static constexpr const char* kIdentifier = "findPassword";

    const std::shared_ptr<ui::TextField>& emailFieldForTesting() const { return emailField_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void findPasswordClick();

    void didFindPassword(bool ok, const os::Value& json) override;

private:
    void backClick();
    void closeKeyboard();
    std::shared_ptr<User> userBll_;
    std::shared_ptr<ui::TextField> emailField_;
};

// Pushes the sign-in screen on the opener's navigation controller.
void pushLoginScreen(ui::ViewController& opener, bool animated = true);
