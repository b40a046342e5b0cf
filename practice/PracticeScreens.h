#pragma once
// The practice engine's screens in the storyboards: "imageBrowser", "examming", "questionCard", "testResult".
void registerPracticeScreens();
