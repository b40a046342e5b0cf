#include "home/HomeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "home/EvenMoreViewController.h"
#include "home/FontSizeViewController.h"
#include "home/InformViewController.h"
#include "home/MainInterfaceViewController1.h"
#include "home/NetCounterViewController.h"
#include "home/SettingViewController.h"

namespace {

template <class T>
void add() {
    ScreenRegistry::registerScreen(T::kIdentifier, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerHomeScreens() {
    add<MainInterfaceViewController1>();
    add<EvenMoreViewController>();
    add<InformViewController>();
    add<SettingViewController>();
    add<FontSizeViewController>();
    add<NetCounterViewController>();
}
