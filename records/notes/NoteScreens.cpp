/*
 * Registers the four notes screen controllers with the screen registry, one call each.
 */
#include "records/notes/NoteScreens.h"

#include "core/session/ScreenRegistry.h"
#include "records/notes/AllNoteViewController.h"
#include "records/notes/MainNoteViewController.h"
#include "records/notes/MyNoteViewController.h"
#include "records/notes/UpdateNoteViewController.h"

// Must run before any of these screens is instantiated through the registry.
void registerNoteScreens() {
    ScreenRegistry::add<AllNoteViewController>();
    ScreenRegistry::add<MainNoteViewController>();
    ScreenRegistry::add<MyNoteViewController>();
    ScreenRegistry::add<UpdateNoteViewController>();
}
