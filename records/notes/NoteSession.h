#pragma once
// What the notes screens keep in and read from the session, on the main thread only. Requests
// started on another thread get these values handed to them, so no thread but the main one
// reads the session.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/notes/Note.h"

namespace NoteSession {

// "appInfo" "EName": the subject of every notes request.
std::string subject();
// "ALLTESTID" as text (it may be stored as a number).
std::string questionID();
void setQuestionID(const std::string& id);
// "userInfo" "ID": the signed-in user, or nothing.
std::optional<std::int64_t> userID();

// "updateNote": the note my notes opened a question for, and my notes' own list (shared, not a
// copy), so that an edit or a deletion on that question shows in my notes on return. The
// session's dictionary holds values, not these objects, so the entry lives here beside it.
struct UpdateNote {
    Note currentNote;
    std::shared_ptr<std::vector<Note>> noteArray;
};
std::optional<UpdateNote>& updateNote();

// The note with that id in the "updateNote" list took a new text and id (a save), or is gone
// (a deletion). Nothing happens without the entry or such a note.
void noteSaved(std::int64_t oldId, std::int64_t newId, const std::string& text);
void noteDeleted(std::int64_t id);

}  // namespace NoteSession
