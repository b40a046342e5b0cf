#include "home/HomeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "home/FontSizeViewController.h"
#include "home/NetCounterViewController.h"
#include "home/SettingViewController.h"

void registerHomeScreens() {
    ScreenRegistry::registerScreen(SettingViewController::kIdentifier,
                                   [] { return std::make_shared<SettingViewController>(); });
    ScreenRegistry::registerScreen(FontSizeViewController::kIdentifier,
                                   [] { return std::make_shared<FontSizeViewController>(); });
    ScreenRegistry::registerScreen(NetCounterViewController::kIdentifier,
                                   [] { return std::make_shared<NetCounterViewController>(); });
}
