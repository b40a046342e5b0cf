/*
 * Registers the three choice screens. The series screen is wrapped in a fresh navigation
 * controller and set as the initial screen, and the province and subject screens are added by
 * their types.
 */
#include "choice/ChoiceScreens.h"

#include "choice/SelectProvinceViewController.h"
#include "choice/SelectSeriesViewController.h"
#include "choice/SelectSubjectViewController.h"
#include "core/session/ScreenRegistry.h"
#include "platform/ui/NavigationController.h"

void registerChoiceScreens() {
    ScreenRegistry::registerScreen(SelectSeriesViewController::kIdentifier, [] {
        return std::make_shared<ui::NavigationController>(std::make_shared<SelectSeriesViewController>());
    });
    ScreenRegistry::setInitialScreen(SelectSeriesViewController::kIdentifier);
    ScreenRegistry::add<SelectProvinceViewController>();
    ScreenRegistry::add<SelectSubjectViewController>();
}
