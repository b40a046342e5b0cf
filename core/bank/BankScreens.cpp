/*
 * Registers factories for the "updateSoftware" and "dataManagement" screens with ScreenRegistry,
 * each building a new controller, and makes every side-panel load run QBHelperUpdate::examineExam
 * on a detached task.
 */
#include "core/bank/BankScreens.h"

#include "core/bank/DataManagementViewController.h"
#include "core/bank/QBHelperUpdate.h"
#include "core/bank/UpdateSoftwareViewController.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Dispatch.h"
#include "platform/ui/SidePanelController.h"

void registerBankScreens() {
    ScreenRegistry::registerScreen("updateSoftware", [] { return std::make_shared<UpdateSoftwareViewController>(); });
    ScreenRegistry::registerScreen("dataManagement", [] { return std::make_shared<DataManagementViewController>(); });
    ui::SidePanelController::setDidLoadHook(
        [](ui::SidePanelController&) { os::dispatch::detach([] { QBHelperUpdate::examineExam(); }); });
}
