#pragma once
// The practice engine's screens in the storyboards: "imageBrowser".
void registerPracticeScreens();
