#pragma once
// The screens of the study records in the storyboards: "statistics".
void registerStudyRecordScreens();
