#pragma once
// What the notes lists share: the time a row shows, the no-notes row, and the page request
// started on a short-lived thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/MyNote.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "records/notes/LoadMoreFooterView.h"
#include "records/notes/Note.h"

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

// A page reply as both lists read it. It tells the user what calls for it: "没数据了" when a
// load-more brings nothing new, the failure's text when no reply came or the server refused
// (except for the first page, whose screen says so once its list is built).
struct PageReply {
    bool replace = false;         // the page's listed notes give way to notes
    std::vector<Note> notes;      // the page's notes (for a load-more, those not listed yet)
    bool nextPageListed = false;  // a load-more brought new notes
    bool noReply = false;         // the transfer failed, or the server refused
    std::string failure;          // then, what the user is told
};
PageReply readPageReply(bool ok, const os::Value& reply, int page, bool loadMore, bool firstPage,
                        const std::vector<Note>& listed);

// Whether the server may have notes past the pages listed. A list shorter than its table shows
// its footer and takes a pull only while it may: after a first page that came with items, and
// after a load-more that brought notes not listed yet on a full page (as many items as the
// fullest page so far). A page that adds nothing new, or comes back shorter, ends it (so a server
// that keeps sending the same page is asked once more, not forever); a failed transfer leaves it.
class MorePages {
public:
    // The list was built from its first page ("Body", None when it failed).
    void firstPage(const os::Value& body);
    // A load-more's reply, as readPageReply read it.
    void loadMore(const os::Value& reply, const PageReply& page);
    bool mayHaveMore() const { return more_; }

private:
    size_t fullest_ = 0;
    bool more_ = false;
};

// Reloads a list's rows. The footer shows, and the list scrolls, when its rows reach past the
// table or the server may have more; a shorter list that has all its notes neither shows the
// footer nor scrolls.
void reloadList(ui::TableView& table, LoadMoreFooterView* footer, const MorePages& more);

// A list's cell showing rows[row].
std::shared_ptr<ui::TableViewCell> rowCell(ui::TableView& tv, const std::string& identifier,
                                           const std::vector<ui::View::Ptr>& rows, int row);
// Whether the list is pulled up more than 40 points past its end (whole points of the offset).
bool pulledPastEnd(const ui::ScrollView& sv);
// The footer after a fetch: back to normal if it was loading.
void fetchEnded(LoadMoreFooterView* footer, ui::TableView& table);
// The footer after a release that fetched nothing: back to normal on the next loop turn.
void fetchEndedLater(std::weak_ptr<LoadMoreFooterView> footer, std::weak_ptr<ui::TableView> table);

// The row shown when there are no notes: width wide (the list's), height high.
ui::View::Ptr noNotesView(double width, double height);

// A list that pages: each page reply comes with the page it asked for and whether it was a
// load-more. The list's own fields may name another page by the time it comes: a row's options and
// an edit name their note's page, and another request may have started.
class PageDelegate {
public:
    virtual ~PageDelegate() = default;
    virtual void didGetPage(bool ok, const os::Value& json, int page, bool loadMore) = 0;
};

// A client whose list replies (my notes' page, a question's page) reach the delegate, on the
// main thread while it lives, with that page and kind.
std::shared_ptr<MyNote> pageClient(std::weak_ptr<PageDelegate> delegate, int page, bool loadMore);

// Starts a page request on a thread of its own, which only makes the client and starts the
// request; subject and question were read on the main thread. question empty: my notes' page.
void requestPage(std::weak_ptr<PageDelegate> delegate, std::string subject, std::string question, int page, bool loadMore);

}  // namespace NoteRows
