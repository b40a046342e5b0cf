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

    void viewDidLoad() override;
    void setInformation();
    void modifyEmail();
    void pwdSettingClick();

    void didGetPrimary(bool ok, const os::Value& json) override;
    void didSetPersonalDetails(bool ok, const os::Value& json) override;
    // The e-mail alert's "修改": the address typed in, checked and sent.
    void changeEmail(ui::AlertView& alert);

    bool isTel = false;
    std::shared_ptr<ui::Label> lab_tel, lab_phone, labemail;
    std::shared_ptr<ui::Button> btnEmail;
    std::shared_ptr<ui::ImageView> imageV1;
    std::shared_ptr<User> userBll;
    std::shared_ptr<Center> centerBll;
    std::string strEmail, lbphone;

private:
    // The label that shows the e-mail: the first row once the phone is the primary identity.
    ui::Label& emailRow() { return isTel ? *lab_phone : *labemail; }
};

class PasswordSettingViewController : public ui::ViewController, public ui::TextFieldDelegate, public CenterDelegate {
public:
    static constexpr const char* kIdentifier = "password";

    void viewDidLoad() override;
    bool fieldIsEmpty();
    void submitClickBtn();

    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;
    void didResetPassWord(bool ok, const os::Value& json) override;

    std::shared_ptr<ui::TextField> oldPasswordField, setPasswordField, setPasswordField2;
    std::shared_ptr<ui::Label> lab_oldPwd, lab_newPwd, lab_newPwd2;
    std::shared_ptr<Center> centerBll;

private:
    std::string sentPassword_;
};

class EmailVerifyViewController : public ui::ViewController, public UserDelegate {
public:
    static constexpr const char* kIdentifier = "emailVerify";

    std::string email;  // set by the opener
    int remainTime = 0;

    void viewDidLoad() override;
    void reSendEmail();
    void timing();
    void emailVerifySubmit();
    void didReSendEmail(bool ok, const os::Value& json) override;

    std::shared_ptr<ui::Button> btn_reSendEmail, btn_emailVerify;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<User> userBll;

private:
    accountform::Countdown countdown_;
};

class EmailWebViewController : public ui::ViewController, public ui::WebViewDelegate {
public:
    static constexpr const char* kIdentifier = "emailWeb";
    static constexpr int kOverlayTag = 108;

    std::string emailUrl;  // set before the push

    void viewDidLoad() override;
    void webViewDidStartLoad(ui::WebView& wv) override;
    void webViewDidFinishLoad(ui::WebView& wv) override;
    void didFailLoadWithError(ui::WebView& wv, const std::string& error) override;

    // Whether a page's text is the server's verification answer to act on: JSON, from the API
    // server's origin (after redirects).
    static bool isServerAnswer(const std::string& pageUrl);

    std::shared_ptr<ui::WebView> emailWebView;
    bool isActivityIndicator = false;

private:
    void removeOverlay();
};
