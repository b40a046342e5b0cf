#pragma once
// The sign-in screen "login", the only way into an account. It posts the login; once the server
// accepts it, it fetches the head photo and the personal details (both on a worker under the
// progress overlay) and asks for the subject's application information. With all of them in
// whole it starts the account session (AccountSession), stores the head photo, saves the
// credentials and tells its delegate, then rebuilds the main screen (the account's first sign-in,
// or a stolen screen), pops itself (pushed) or is dismissed (presented). A sign-in that fails on
// the way (an HTTP error, a reply without its "Body") leaves nothing: no session, cookie, saved
// login or head photo.
//
// Opened pushed, presented (the side menu makes itself the delegate), as the window's root after
// a forced logout (setIsStolen), or never shown at all: the home screen's automatic sign-in sets
// usernameFieldText and pwdFieldText and calls loginAction.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Center.h"
#include "core/session/User.h"
#include "core/session/SessionScreens.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// Told after a successful sign-in, once the application information is stored.
class LoginDelegate {
public:
    virtual ~LoginDelegate() = default;
    virtual void didLoginSuccess() {}
};

class LoginViewController : public ui::ViewController, public ui::TextFieldDelegate, public UserDelegate, public LoginScreen {
public:
    static constexpr const char* kIdentifier = LoginScreen::kIdentifier;

    std::shared_ptr<LoginDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<LoginDelegate>& d) { delegate_ = d; }
    void setIsStolen(bool stolen) override { isStolen_ = stolen; }

    // The account name and password the request sends, the files are named after and that are
    // saved; taken from the form, or set by a caller that does not show the screen.
    void setUsernameFieldText(std::string text) { usernameFieldText_ = std::move(text); }
    void setPwdFieldText(std::string text) { pwdFieldText_ = std::move(text); }

    // The form shows name, no password and name's head photo (a registration hands over its
    // new number). Loads the view.
    void showAccount(const std::string& name);

    // The form (null until the view has loaded).
    const std::shared_ptr<ui::TextField>& usernameField() const { return usernameField_; }
    const std::shared_ptr<ui::TextField>& pwdField() const { return pwdField_; }

    void viewDidLoad() override;

    // The 登录 button; also the automatic sign-in of a caller that does not show the screen.
    void loginAction();
    // The 找回密码 button.
    void findPasswordClick();

    void didLogin(bool ok, const os::Value& json) override;
    void didAppInfo(bool ok, const os::Value& json) override;

    // Fetches the head photo of user id from the API server, re-encoded as the JPEG to store
    // under name; nothing when a photo of that name is stored already or none came. Blocks; any
    // thread.
    static std::optional<std::string> downloadImage(const std::string& name, const os::Value& id);
    // Stores jpeg as name's head photo, unless one is stored already.
    static void saveImage(const std::string& jpeg, const std::string& name);

    // Text field delegate.
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

    bool isStolenForTesting() const { return isStolen_; }
    const std::string& usernameFieldTextForTesting() const { return usernameFieldText_; }
    const std::shared_ptr<ui::ImageView>& userImageForTesting() const { return userImage_; }
    const std::shared_ptr<ui::Button>& btnSavePwdForTesting() const { return btnSavePwd_; }
    const std::shared_ptr<ui::Button>& btnAutoLoginForTesting() const { return btnAutoLogin_; }

private:
    void makeViews();
    // The other buttons.
    void registClick();
    void savePwdClick();
    void autoLoginClick();
    // Ends editing in the form (the keyboard goes down).
    void hidekeyboard();
    // "返回": a stolen screen rebuilds the main screen without the automatic sign-in; a pushed
    // one pops itself; a presented one is dismissed.
    void closeLoginViewController();
    // The head photo of usernameFieldText (YES) or of the name in the field (NO), or none.
    void setImage(bool fromText);
    // The personal details fetched after the server accepted the sign-in.
    void didGetPersonalDetails(const os::Value& reply);
    // Pops or dismisses this screen, whichever way it was shown.
    void leave();
    // The sign-in screens of this screen's navigation, bottom first (this one alone when it is
    // not the top of one).
    std::vector<std::shared_ptr<LoginViewController>> signInRoad();
    // After a sign-in: leaves with every screen from the first sign-in screen up.
    void leaveRoad(const std::vector<std::shared_ptr<LoginViewController>>& road);
    // The server accepted the sign-in: the head photo and the personal details, then the
    // application information; the session begins when all are in.
    void loginAccepted(const os::Value& body);
    // A sign-in the server accepted that did not complete: nothing of it stays.
    void dropAcceptedSignIn();

    // What an accepted sign-in has gathered until its session begins: nothing of it is kept
    // (session, saved login, head photo) unless every step came whole.
    struct AcceptedSignIn {
        os::Value user, details;
        std::string photoName;
        std::optional<std::string> photo;
    };

    // The clients of the request under way.
    std::shared_ptr<User> userBll_;
    std::shared_ptr<Center> centerBll_;
    std::weak_ptr<LoginDelegate> delegate_;
    // None of user while no accepted sign-in is under way.
    AcceptedSignIn accepted_;
    std::string usernameFieldText_, pwdFieldText_;
    bool isSavaPwd_ = false, isAutoLogin_ = false, isStolen_ = false;
    std::shared_ptr<ui::TextField> usernameField_, pwdField_;
    std::shared_ptr<ui::ImageView> userImage_;
    std::shared_ptr<ui::Button> btnSavePwd_, btnAutoLogin_;
};
