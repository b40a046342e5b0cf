#pragma once
// The screens of the question-bank download and data management, for the storyboard registry:
// "updateSoftware" (UpdateSoftwareViewController) and "dataManagement"
// (DataManagementViewController). Also makes the side-panel root run the silent update check
// (QBHelperUpdate::examineExam) on a detached thread once its view has loaded.
void registerBankScreens();
