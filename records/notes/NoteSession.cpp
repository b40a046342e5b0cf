/*
 * Reads and writes the notes values in the application delegate's user session, and holds the
 * "updateNote" entry as a function-local static. Every session accessor works without a delegate:
 * reads fall back to an empty value and writes are skipped. noteSaved and noteDeleted change the
 * list the entry shares, so the owner of that list sees the change.
 */
#include "records/notes/NoteSession.h"

#include <algorithm>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"

namespace NoteSession {

namespace {
// Returns a reference into the session, or to a static empty value when there is no delegate, so
// callers can index and type-check the result without a null check.
const os::Value& entry(const std::string& key) {
    static const os::Value none;
    auto app = QBHelper::getAppdelegate();
    return app ? app->userSession()[key] : none;
}
}  // namespace

std::string subject() { return entry("appInfo")["EName"].stringValue(); }

std::string questionID() {
    const os::Value& v = entry("ALLTESTID");
    // A number stored as 42 comes back as "42". Any other type, or a missing key, gives an empty
    // string.
    return v.isString() || v.isNumber() ? v.stringValue() : std::string();
}

void setQuestionID(const std::string& id) {
    if (auto app = QBHelper::getAppdelegate()) app->userSession().set("ALLTESTID", id);
}

std::optional<std::int64_t> userID() {
    const os::Value& user = entry("userInfo");
    // A missing user, or an ID that is neither a number nor a string, gives nullopt. A string ID
    // goes through intValue.
    if (!user.isObject() || (!user["ID"].isNumber() && !user["ID"].isString())) return std::nullopt;
    return user["ID"].intValue();
}

std::optional<UpdateNote>& updateNote() {
    static std::optional<UpdateNote> entry;
    return entry;
}

void noteSaved(std::int64_t oldId, std::int64_t newId, const std::string& text) {
    auto& u = updateNote();
    if (!u || !u->noteArray) return;
    // Every note with the old id is updated. currentNote follows only when it carried the old id.
    for (auto& n : *u->noteArray)
        if (n.NID == oldId) {
            n.NID = newId;
            n.noteStr = text;
            if (u->currentNote.NID == oldId) u->currentNote = n;
        }
}

void noteDeleted(std::int64_t id) {
    auto& u = updateNote();
    if (!u || !u->noteArray) return;
    // Removes every note with that id. When none matches, the list stays as it was.
    std::erase_if(*u->noteArray, [id](const Note& n) { return n.NID == id; });
}

}  // namespace NoteSession
