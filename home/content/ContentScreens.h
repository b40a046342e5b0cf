#pragma once
// Registers the content screens: announcements list, exam guide and its articles, exam
// information and the web page screen, the bundle's pages, handouts, sharing and the two lecture
// lists. The lecture player is made in code, not registered.
void registerContentScreens();
