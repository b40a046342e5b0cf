/*
 * Registers each account screen's controller type with ScreenRegistry, so these screens can be
 * created by identifier, as ScreenRegistry::instantiate does for the feedback records.
 */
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

// One add per controller type, fifteen in all, each taking no arguments.
void registerAccountScreens() {
    ScreenRegistry::add<LoginViewController>();
    ScreenRegistry::add<RegisterViewController2>();
    ScreenRegistry::add<RegisterViewController>();
    ScreenRegistry::add<FindPassWord2ViewController>();
    ScreenRegistry::add<FindPassWord3ViewController>();
    ScreenRegistry::add<FindPasswordViewController>();
    ScreenRegistry::add<MyCenterViewController>();
    ScreenRegistry::add<PersonalDataViewController>();
    ScreenRegistry::add<SecuritySetupViewController>();
    ScreenRegistry::add<PasswordSettingViewController>();
    ScreenRegistry::add<EmailVerifyViewController>();
    ScreenRegistry::add<EmailWebViewController>();
    ScreenRegistry::add<FeedbackViewController>();
    ScreenRegistry::add<ErrorFeedbackViewController>();
    ScreenRegistry::add<FeedbackRecordViewController>();
}
