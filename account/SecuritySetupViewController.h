#pragma once
// The security settings "safeSetup" (the bound phone and security e-mail, which of them is the
// account's primary identity, the e-mail change), the password change "password", the e-mail
// verification screen (re-send with a 60-second countdown, the user's web mail) and the web-mail
// screen "emailWeb", which acts on the server's verification answer.
#include <memory>
#include <string>

#include "account/AccountForm.h"
#include "account/Center.h"
#include "core/session/User.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class SecuritySetupViewController : public ui::ViewController, public UserDelegate, public CenterDelegate {
public:
    static constexpr const char* kIdentifier = "safeSetup";

    // Whether the phone is the account's primary identity (the rows swap).
    bool isTelForTesting() const { return isTel_; }
    const std::shared_ptr<ui::Label>& lab_telForTesting() const { return lab_tel_; }
    const std::shared_ptr<ui::Label>& lab_phoneForTesting() const { return lab_phone_; }
    const std::shared_ptr<ui::Label>& labemailForTesting() const { return labemail_; }
    const std::shared_ptr<ui::Button>& btnEmailForTesting() const { return btnEmail_; }

    void viewDidLoad() override;
    void modifyEmail();

    void didGetPrimary(bool ok, const os::Value& json) override;
    void didSetPersonalDetails(bool ok, const os::Value& json) override;

private:
    void pwdSettingClick();
    // The e-mail alert's "修改": the address typed in, checked and sent.
    void changeEmail(ui::AlertView& alert);
    void setInformation();
    // The rows placed for their values: each value whole in its row, a row as tall as its value
    // needs, the buttons below them.
    void layoutRows();
    // The label that shows the e-mail: the first row once the phone is the primary identity.
    ui::Label& emailRow() { return isTel_ ? *lab_phone_ : *labemail_; }
    // The address that row shows; "" while it shows none is bound.
    std::string boundEmail();

    static constexpr const char* kNoEmail = "安全邮箱未绑定";
    bool isTel_ = false;
    // The captions of the two rows, and their values.
    std::shared_ptr<ui::Label> lab_tel_, lab_email_, lab_phone_, labemail_;
    std::shared_ptr<ui::Button> btnEmail_, btnModifyEmail_, btnPassword_;
    std::shared_ptr<ui::ImageView> imageV1_;
    std::shared_ptr<User> userBll_;
    std::shared_ptr<Center> centerBll_;
    std::string strEmail_, lbphone_;
};

class PasswordSettingViewController : public ui::ViewController, public ui::TextFieldDelegate, public CenterDelegate {
public:
    static constexpr const char* kIdentifier = "password";

    const std::shared_ptr<ui::TextField>& oldPasswordFieldForTesting() const { return oldPasswordField_; }
    const std::shared_ptr<ui::TextField>& setPasswordFieldForTesting() const { return setPasswordField_; }
    const std::shared_ptr<ui::TextField>& setPasswordField2ForTesting() const { return setPasswordField2_; }
    const std::shared_ptr<ui::Label>& lab_oldPwdForTesting() const { return lab_oldPwd_; }
    const std::shared_ptr<ui::Label>& lab_newPwdForTesting() const { return lab_newPwd_; }
    const std::shared_ptr<ui::Label>& lab_newPwd2ForTesting() const { return lab_newPwd2_; }

    void viewDidLoad() override;
    void submitClickBtn();

    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;
    void didResetPassWord(bool ok, const os::Value& json) override;

private:
    bool fieldIsEmpty();

    std::shared_ptr<ui::TextField> oldPasswordField_, setPasswordField_, setPasswordField2_;
    std::shared_ptr<ui::Label> lab_oldPwd_, lab_newPwd_, lab_newPwd2_;
    std::shared_ptr<Center> centerBll_;
    std::string sentPassword_;
};

class EmailVerifyViewController : public ui::ViewController, public UserDelegate {
public:
    static constexpr const char* kIdentifier = "emailVerify";

    // The address the mail went to, set by the opener.
    void setEmail(std::string address) { email_ = std::move(address); }

    // The seconds left before the mail may be sent again.
    int remainTimeForTesting() const { return remainTime_; }
    const std::shared_ptr<ui::Button>& btn_reSendEmailForTesting() const { return btn_reSendEmail_; }

    void viewDidLoad() override;
    void reSendEmail();
    void didReSendEmail(bool ok, const os::Value& json) override;

private:
    void emailVerifySubmit();
    // A tick of the countdown.
    void timing();

    std::string email_;
    int remainTime_ = 0;
    std::shared_ptr<ui::Button> btn_reSendEmail_, btn_emailVerify_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<User> userBll_;
    accountform::Countdown countdown_;
};

class EmailWebViewController : public ui::ViewController, public ui::WebViewDelegate {
public:
    static constexpr const char* kIdentifier = "emailWeb";
    static constexpr int kOverlayTag = 108;

    // The web mail's address, set by the opener before the push.
    void setEmailUrl(std::string url) { emailUrl_ = std::move(url); }

    const std::shared_ptr<ui::WebView>& emailWebViewForTesting() const { return emailWebView_; }

    void viewDidLoad() override;
    void webViewDidStartLoad(ui::WebView& wv) override;
    void webViewDidFinishLoad(ui::WebView& wv) override;
    void didFailLoadWithError(ui::WebView& wv, const std::string& error) override;

private:
    // Whether a page's text is the server's verification answer to act on: JSON, from the API
    // server's origin (after redirects).
    static bool isServerAnswer(const std::string& pageUrl);
    void removeOverlay();

    std::string emailUrl_;
    std::shared_ptr<ui::WebView> emailWebView_;
    bool isActivityIndicator_ = false;
};
