#include "account/AccountScreens.h"

#include "account/LoginViewController.h"
#include "core/session/ScreenRegistry.h"

void registerAccountScreens() {
    ScreenRegistry::registerScreen(LoginViewController::kIdentifier, [] { return std::make_shared<LoginViewController>(); });
}
