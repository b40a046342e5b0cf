#pragma once
// The screens of the series, province and subject choice in the storyboards: the first screen
// (the series screen in its navigation controller), "selectProvince" and "selectSubject".
void registerChoiceScreens();
