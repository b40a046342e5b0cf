#include "records/NoteScreens.h"

#include "core/session/ScreenRegistry.h"
#include "records/AllNoteViewController.h"
#include "records/MainNoteViewController.h"
#include "records/MyNoteViewController.h"
#include "records/UpdateNoteViewController.h"

void registerNoteScreens() {
    ScreenRegistry::registerScreen(AllNoteViewController::kIdentifier, [] { return std::make_shared<AllNoteViewController>(); });
    ScreenRegistry::registerScreen(MainNoteViewController::kIdentifier, [] { return std::make_shared<MainNoteViewController>(); });
    ScreenRegistry::registerScreen(MyNoteViewController::kIdentifier, [] { return std::make_shared<MyNoteViewController>(); });
    ScreenRegistry::registerScreen(UpdateNoteViewController::kIdentifier,
                                   [] { return std::make_shared<UpdateNoteViewController>(); });
}
