#pragma once
// What the notes lists share: the time a row shows, the no-notes row, and the page request
// started on a short-lived thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/MyNote.h"
#include "platform/ui/View.h"
#include "records/Note.h"

namespace NoteRows {

// A note's "NoteTime" ("/" or "-" between the date parts) as a row shows it: the relative time
// up to ten days back; before that the month and day ("3月", and the day with daySuffix); a text
// that does not parse as it came.
struct Time {
    std::optional<std::string> relative;
    std::string month, day;
};
Time timeOf(const std::optional<std::string>& noteTime, const std::string& daySuffix);

// The listed notes after a page reply: the reply's notes take the place of that page's listed
// notes (at the end when none is listed), and a note listed under another page leaves it, so
// each note is listed once.
std::vector<Note> mergePage(const std::vector<Note>& listed, const std::vector<Note>& page, int pageNumber);

// The row shown when there are no notes: as wide as the screen, height high.
ui::View::Ptr noNotesView(double height);

// Starts a page request on a thread of its own, which only makes the client and starts the
// request; subject and question were read on the main thread. The reply reaches the delegate on
// the main thread while it lives. question empty: my notes' page.
void requestPage(std::weak_ptr<MyNoteDelegate> delegate, std::string subject, std::string question, int page);

}  // namespace NoteRows
