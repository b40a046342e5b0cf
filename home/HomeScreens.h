#pragma once
// The screens of the home screen, the side menu and the settings, for the storyboard registry:
// "sidebar" (MainInterfaceViewController1), "evenmore" (EvenMoreViewController), "inform"
// (InformViewController), "softSetting" (SettingViewController), "fontSizeSetting"
// (FontSizeViewController) and "netCounter" (NetCounterViewController).
void registerHomeScreens();
