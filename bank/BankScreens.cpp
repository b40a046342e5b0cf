/*
 * Registers the update-software and data-management controllers with the screen registry, and
 * hooks the side panel's view load so the silent update check runs detached and the panel does not
 * wait for it.
 */
#include "bank/BankScreens.h"

#include "bank/DataManagementViewController.h"
#include "bank/QBHelperUpdate.h"
#include "bank/UpdateSoftwareViewController.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Dispatch.h"
#include "platform/ui/SidePanelController.h"

void registerBankScreens() {
    ScreenRegistry::add<UpdateSoftwareViewController>();
    ScreenRegistry::add<DataManagementViewController>();
    ui::SidePanelController::setDidLoadHook(
        [](ui::SidePanelController&) { os::dispatch::detach([] { QBHelperUpdate::examineExam(); }); });
}
