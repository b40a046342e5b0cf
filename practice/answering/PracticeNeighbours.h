#pragma once
// The screens of later subsystems that the answering screen opens, as far as it talks to them.
// They implement these interfaces and register under the identifiers named; until one is
// registered the screen registry shows its alert and a stand-in.
#include <memory>

#include "core/store/Questions.h"
#include "platform/os/Value.h"

// The identifiers the answering screen opens them by, each written here once for this library
// (the screens themselves live in libraries it may not include).
namespace neighbours {
constexpr const char* kNotes = "allNote";              // NotesScreen
constexpr const char* kSettings = "softSetting";       // SettingScreen (core/session/SessionScreens.h)
constexpr const char* kErrorReport = "errorFeedback";  // ErrorReportScreen (core/session/SessionScreens.h)
}  // namespace neighbours

// The notes on a question (neighbours::kNotes); the question is the session's "ALLTESTID".
class NotesScreen {
public:
    virtual ~NotesScreen() = default;
    // Everybody's notes, first page (None when that request failed).
    virtual void setJson(const os::Value& json) = 0;
    // The user's own notes, each "ID" once.
    virtual void setMyNoteJson(const os::Value& json) = 0;
};
