#include "account/LoginViewController.h"

#include <algorithm>
#include <filesystem>

#include "account/AccountSession.h"
#include "account/FindPassWord2ViewController.h"
#include "account/RegisterViewController2.h"
#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/HttpClient.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

std::string withoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

std::shared_ptr<ui::Button> addButton(ui::View& parent, ui::Rect frame, const std::string& title) {
    auto b = parent.add<ui::Button>(ui::Button::Type::RoundedRect, frame);
    b->setTitle(title);
    return b;
}

// A switch: a check box beside the title, ticked while the button is selected.
std::shared_ptr<ui::Button> addSwitch(ui::View& parent, ui::Rect frame, const std::string& title, const std::string& id) {
    auto b = addButton(parent, frame, title);
    b->setIdentifier(id);
    b->setImage(ui::Image::imageNamed("login_switch_off"));
    b->setImage(ui::Image::imageNamed("login_switch_on"), ui::StateSelected);
    return b;
}

}  // namespace

void LoginViewController::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
    auto weak = weakSelf<LoginViewController>();
    // The form keeps the phone's width, in the middle of a wider screen.
    auto form = ui::addCentredColumn(*v);

    form->addSubview(AccountSession::defaultHeadView(ui::Rect(128, 80, 64, 64)));
    userImage_ = form->add<ui::ImageView>(ui::Rect(128, 80, 64, 64));
    userImage_->setIdentifier("userImage");

    auto field = [&](double y, const std::string& placeholder, const std::string& id) {
        auto f = form->add<ui::TextField>(ui::Rect(20, y, 280, 36));
        f->setPlaceholder(placeholder);
        f->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
        f->clearButtonMode = ui::TextField::ViewMode::WhileEditing;
        f->setIdentifier(id);
        f->setDelegate(self<ui::TextFieldDelegate>());
        return f;
    };
    usernameField_ = field(160, "用户名/手机号", "usernameField");
    pwdField_ = field(204, "密码", "pwdField");
    pwdField_->setSecureTextEntry(true);

    btnSavePwd_ = addSwitch(*form, ui::Rect(20, 250, 130, 30), "记住密码", "btnSavePwd");
    btnSavePwd_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { savePwdClick(); });
    btnAutoLogin_ = addSwitch(*form, ui::Rect(170, 250, 130, 30), "自动登录", "btnAutoLogin");
    btnAutoLogin_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { autoLoginClick(); });
    auto login = addButton(*form, ui::Rect(20, 295, 280, 40), "登录");
    login->setIdentifier("loginButton");
    login->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { loginAction(); });
    auto regist = addButton(*form, ui::Rect(20, 345, 130, 30), "注册");
    regist->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { registClick(); });
    auto find = addButton(*form, ui::Rect(170, 345, 130, 30), "找回密码");
    find->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { findPasswordClick(); });
    // Below the bars, the form rises for the keyboard as far as it needs to show its buttons
    // down to 注册 and 找回密码.
    ui::keepAboveKeyboard(v, regist, kit::kBarsHeight);

    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->hidekeyboard();
    });
    tap->setCancelsTouchesInView(false);
    v->addGestureRecognizer(tap);
}

void LoginViewController::viewDidLoad() {
    // 1. Title and the way back.
    setTitle("登录");
    auto weak = weakSelf<LoginViewController>();
    navigationItem().setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->closeLoginViewController();
        }));
    makeViews();
    // 2. The saved account and password, and the switches as the last sign-in left them.
    if (auto item = os::Keychain::read(AppDelegate::kKeychainService)) {
        usernameField_->setText(item->account);
        pwdField_->setText(item->secret);
    }
    auto& defaults = os::UserDefaults::standardUserDefaults();
    isAutoLogin_ = defaults.boolForKey("isAutoLogon");
    isSavaPwd_ = isAutoLogin_ || defaults.boolForKey("isKeepPassword");
    btnSavePwd_->setSelected(isSavaPwd_);
    btnAutoLogin_->setSelected(isAutoLogin_);
    // 4. The photo of the name now in the field.
    setImage(false);
}

void LoginViewController::showAccount(const std::string& name) {
    view();  // filled from the saved login first
    usernameField_->setText(name);
    pwdField_->setText("");
    usernameFieldText_ = name;
    setImage(true);
}

void LoginViewController::setImage(bool fromText) {
    if (!userImage_) return;
    userImage_->setImage(AccountSession::headPhoto(fromText ? usernameFieldText_ : usernameField_->text()));
}

bool LoginViewController::shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range,
                                                        const std::string& replacement) {
    if (&tf != usernameField_.get()) return true;
    usernameFieldText_ = ui::replaceCharacters(tf.text(), range, replacement);
    pwdField_->setText("");
    setImage(true);
    return true;
}

void LoginViewController::textFieldDidEndEditing(ui::TextField& tf) {
    if (&tf != usernameField_.get()) return;
    if (tf.text().empty()) pwdField_->setText("");
    usernameFieldText_ = withoutBlanks(tf.text());
    setImage(true);
}

bool LoginViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}

void LoginViewController::hidekeyboard() {
    if (isViewLoaded()) view()->endEditing(true);
}

void LoginViewController::savePwdClick() {
    isSavaPwd_ = !isSavaPwd_;
    btnSavePwd_->setSelected(isSavaPwd_);
    if (!isSavaPwd_) {
        isAutoLogin_ = false;
        btnAutoLogin_->setSelected(false);
    }
}

void LoginViewController::autoLoginClick() {
    isAutoLogin_ = !isAutoLogin_;
    btnAutoLogin_->setSelected(isAutoLogin_);
    if (isAutoLogin_) {
        isSavaPwd_ = true;
        btnSavePwd_->setSelected(true);
    }
}

void LoginViewController::registClick() {
    ScreenRegistry::push(*this, ScreenRegistry::instantiate(RegisterViewController2::kIdentifier));
}

void LoginViewController::findPasswordClick() {
    ScreenRegistry::push(*this, ScreenRegistry::instantiate(FindPassWord2ViewController::kIdentifier));
}

void LoginViewController::loginAction() {
    // A screen that is not shown has no form: the values its caller set are sent.
    if (usernameField_) {
        if (usernameField_->text().empty())
            return kit::alert(os::Bundle::localizedString("alertTitle"), "用户名不能为空", {"OK"});
        if (pwdField_->text().empty()) return kit::alert(os::Bundle::localizedString("alertTitle"), "密码不能为空", {"OK"});
        usernameFieldText_ = usernameField_->text();
        pwdFieldText_ = pwdField_->text();
    }
    if (!kit::reachableOrAlert()) return;
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->login(AccountSession::loginBody(usernameFieldText_, pwdFieldText_));
}

void LoginViewController::didLogin(bool ok, const os::Value& json) {
    bool accepted = ok && AccountSession::isUserRecord(json["Body"]);
    if (!accepted) {
        // A cookie the refused reply may have set makes no session of it.
        if (!AccountSession::isLoggedIn()) os::HttpClient::shared().clearCookies();
        // A user record refused here for its shape: the server's "Message" would say it succeeded.
        std::string message = ok ? std::string("登录失败") : kit::messageOr(json, "请求失败！");
        return kit::alert(os::Bundle::localizedString("alertTitle"), message, {"OK"});
    }
    loginAccepted(json["Body"]);
}

void LoginViewController::loginAccepted(const os::Value& body) {
    // The session begins only once the details and the application information are in: until
    // then nothing shows the account as signed in, and a failure leaves nothing behind.
    accepted_ = {};
    accepted_.user = body;
    accepted_.photoName = withoutBlanks(usernameFieldText_);
    // The head photo and the personal details are fetched on a worker while the overlay covers
    // the window; what follows runs on the main thread, in order.
    auto self = this->self<LoginViewController>();
    auto hud = kit::progress();
    centerBll_ = std::make_shared<Center>();
    std::string name = accepted_.photoName;
    os::Value id = body["ID"];
    auto center = centerBll_;
    os::dispatch::globalAsync([self, hud, name, id, center] {
        auto photo = downloadImage(name, id);
        os::Value details = center->getPersonalDetails();
        os::dispatch::mainAsync([self, hud, photo = std::move(photo), details] {
            if (hud) hud->hide(true);
            self->accepted_.photo = photo;
            self->didGetPersonalDetails(details);
        });
    });
}

std::optional<std::string> LoginViewController::downloadImage(const std::string& name, const os::Value& id) {
    auto path = AccountSession::headPhotoPath(name);
    std::error_code ec;
    if (!path || std::filesystem::exists(*path, ec) || id.isNoneOrNull()) return std::nullopt;
    // The sign-in waits on it under its overlay. A head photo of tens of KiB comes in well within
    // this on a slow mobile line; one that does not is left out (the default head shows, and the
    // next sign-in asks again) rather than hold the user.
    constexpr double kPhotoSeconds = 5;
    auto request = os::HttpRequest::get(ServerApi::apiRootUrl() + "Img_UID/" + os::percentEncode(id.stringValue()) + ".jpg")
                       .setTimeout(kPhotoSeconds)
                       .setTotalTimeout(kPhotoSeconds)
                       .setMaxBodyBytes(os::kMaxPictureBytes);
    auto reply = os::HttpClient::shared().perform(std::move(request));
    if (!reply.ok() || reply.status != 200) return std::nullopt;
    auto image = ui::Image::imageWithData(os::Data(reply.body.begin(), reply.body.end()));
    if (!image) return std::nullopt;
    auto jpeg = image->jpegData(0.5);
    if (!jpeg) return std::nullopt;
    return std::string(jpeg->begin(), jpeg->end());
}

void LoginViewController::saveImage(const std::string& jpeg, const std::string& name) {
    auto path = AccountSession::headPhotoPath(name);
    std::error_code ec;
    if (!path || std::filesystem::exists(*path, ec)) return;
    os::writeFileAtomically(*path, jpeg);
}

void LoginViewController::didGetPersonalDetails(const os::Value& reply) {
    if (reply.isNone() || !reply["Body"].isObject()) {
        dropAcceptedSignIn();
        return kit::toast("登录失败");
    }
    accepted_.details = reply["Body"];
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->appInfo(QBHelper::getSubjectEName(), true);
}

void LoginViewController::dropAcceptedSignIn() {
    accepted_ = {};
    AccountSession::abandonSignIn();
}

void LoginViewController::didAppInfo(bool ok, const os::Value& json) {
    if (accepted_.user.isNone()) return;
    // A reply without the subject's information (User::isAppInfo) fails the sign-in as a refusal
    // does: the title and the session would rest on nothing. Nothing that came, or the server's
    // refusal, is told as such; any other failed reply as the sign-in failing.
    if (!ok) {
        dropAcceptedSignIn();
        if (!ServerReply::answered(json))
            return kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
        return kit::toast("登录失败");
    }
    auto keep = shared_from_this();  // rebuilding the root may release this screen
    auto app = QBHelper::getAppdelegate();
    AccountSession::begin(accepted_.user, pwdFieldText_, accepted_.details);
    // Before anyone is told: the side menu shows the photo as it hears of the sign-in.
    if (accepted_.photo) saveImage(*accepted_.photo, accepted_.photoName);
    accepted_ = {};
    // A form saves what its switches say; the automatic sign-in (no form) used the saved login
    // and leaves it as it was.
    if (usernameField_) AccountSession::saveCredentials(usernameFieldText_, pwdFieldText_, isSavaPwd_, isAutoLogin_);
    app->userSession().set("appInfo", json["Body"]);
    // A sign-in screen pushed after a password recovery lies above the one the user opened:
    // that one's delegate (the side menu) waits for this sign-in too.
    auto road = signInRoad();
    std::vector<std::shared_ptr<LoginDelegate>> told;
    for (auto it = road.rbegin(); it != road.rend(); ++it) {
        auto d = (*it)->delegate();
        if (d && std::find(told.begin(), told.end(), d) == told.end()) {
            told.push_back(d);
            d->didLoginSuccess();
        }
    }
    QBNetworkHelper::setMinNavigationTitle();
    bool stolen = isStolen_ || (!road.empty() && road.front()->isStolen_);
    if (AccountSession::userInfo()["LoginCount"].intValue() == 1 || stolen) return QBHelper::showMainVC();
    leaveRoad(road);
}

std::vector<std::shared_ptr<LoginViewController>> LoginViewController::signInRoad() {
    std::vector<std::shared_ptr<LoginViewController>> road;
    auto* nav = navigationController();
    if (!nav || nav->topViewController().get() != this) return {self<LoginViewController>()};
    for (const auto& vc : nav->viewControllers())
        if (auto login = std::dynamic_pointer_cast<LoginViewController>(vc)) road.push_back(login);
    return road;
}

void LoginViewController::leaveRoad(const std::vector<std::shared_ptr<LoginViewController>>& road) {
    auto* nav = navigationController();
    if (road.size() < 2 || !nav) return leave();
    // Everything from the first sign-in screen up (the recovery or registration screens it
    // opened, and this one) goes: back to the screen that opened it, or out of the presentation.
    const auto& stack = nav->viewControllers();
    auto first = std::find(stack.begin(), stack.end(), road.front());
    if (first != stack.begin()) {
        nav->popToViewController(std::prev(first)->get(), true);
        return;
    }
    if (nav->presentingViewController()) nav->dismissViewControllerAnimated(true);
}

void LoginViewController::closeLoginViewController() {
    if (!isStolen_) return leave();
    auto keep = shared_from_this();  // rebuilding the root releases this screen
    QBHelper::showMainVC(true);
}

void LoginViewController::leave() {
    auto* nav = navigationController();
    if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == this) {
        nav->popViewControllerAnimated(true);
        return;
    }
    if (presentingViewController()) dismissViewControllerAnimated(true);
}
