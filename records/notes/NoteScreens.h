#pragma once
// The notes screens in the storyboards: "allNote", "myNote", "updateNote", "mainNote".
void registerNoteScreens();
