#pragma once
// Every subsystem's screens: the one list the app and the all-screens test register from.

// Registers the screens of every subsystem, each once.
void registerAllScreens();
