#pragma once
// The screens of the study records in the storyboards: "mainLearningRecord", "errorRedoList",
// "myFavorites", "learningRecord" (opened by no screen), "myFavoritesDetail", "errorRedoDetail",
// "statistics" and "testsRank".
void registerStudyRecordScreens();
