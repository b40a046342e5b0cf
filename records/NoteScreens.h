#pragma once
// The notes screens in the storyboards: "allNote", "myNote", "updateNote".
void registerNoteScreens();
