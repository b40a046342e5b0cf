#include "account/AccountScreens.h"

#include "account/ErrorFeedbackViewController.h"
#include "account/FeedbackViewController.h"
#include "account/FindPassWord2ViewController.h"
#include "account/LoginViewController.h"
#include "account/PersonalDataViewController.h"
#include "account/RegisterViewController.h"
#include "account/RegisterViewController2.h"
#include "account/SecuritySetupViewController.h"
#include "core/session/ScreenRegistry.h"

namespace {
template <class T>
void screen() {
    ScreenRegistry::registerScreen(T::kIdentifier, [] { return std::make_shared<T>(); });
}
}  // namespace

void registerAccountScreens() {
    screen<LoginViewController>();
    screen<RegisterViewController2>();
    screen<RegisterViewController>();
    screen<FindPassWord2ViewController>();
    screen<FindPassWord3ViewController>();
    screen<FindPasswordViewController>();
    screen<MyCenterViewController>();
    screen<PersonalDataViewController>();
    screen<SecuritySetupViewController>();
    screen<PasswordSettingViewController>();
    screen<EmailVerifyViewController>();
    screen<EmailWebViewController>();
    screen<FeedbackViewController>();
    screen<ErrorFeedbackViewController>();
    screen<FeedbackRecordViewController>();
}
