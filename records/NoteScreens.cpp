/*
 * Registers the four notes screen controllers with ScreenRegistry, which is how it can later build
 * one by identifier, as AllNoteViewController does with instantiateAs.
 */
#include "records/NoteScreens.h"

#include "core/session/ScreenRegistry.h"
#include "records/AllNoteViewController.h"
#include "records/MainNoteViewController.h"
#include "records/MyNoteViewController.h"
#include "records/UpdateNoteViewController.h"

void registerNoteScreens() {
    ScreenRegistry::add<AllNoteViewController>();
    ScreenRegistry::add<MainNoteViewController>();
    ScreenRegistry::add<MyNoteViewController>();
    ScreenRegistry::add<UpdateNoteViewController>();
}
