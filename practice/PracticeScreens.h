#pragma once
// The practice engine's screens in the storyboards: "imageBrowser", "examming", "questionCard",
// "testResult", "chaptList1", "examSetting1", "examSetting2", "findTest", "fastLearnList",
// "fastLearnDetail", "simulateExam".
void registerPracticeScreens();
