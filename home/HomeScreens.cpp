/*
 * Adds the six home, menu and settings screen types to ScreenRegistry, so each can later be built
 * from its identifier. It must run before any of them is instantiated.
 */
#include "home/HomeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "home/EvenMoreViewController.h"
#include "home/FontSizeViewController.h"
#include "home/InformViewController.h"
#include "home/MainInterfaceViewController1.h"
#include "home/NetCounterViewController.h"
#include "home/SettingViewController.h"

void registerHomeScreens() {
    ScreenRegistry::add<MainInterfaceViewController1>();
    ScreenRegistry::add<EvenMoreViewController>();
    ScreenRegistry::add<InformViewController>();
    ScreenRegistry::add<SettingViewController>();
    ScreenRegistry::add<FontSizeViewController>();
    ScreenRegistry::add<NetCounterViewController>();
}
