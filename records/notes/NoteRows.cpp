/*
 * Helpers that both notes lists share: turning a note time into the parts a row shows, merging a
 * page reply into the listed notes, reading a page reply into what the list should do, tracking
 * whether more pages may exist, and the table, footer and cell plumbing. A page request runs on a
 * detached thread through requestPage, which builds a PageClient set as its own MyNote delegate;
 * each reply is handed to the PageDelegate with the page number and load-more flag fixed when the
 * request started. readPageReply's result feeds mergePage when replace is set, and
 * MorePages::loadMore after a load-more.
 */
#include "records/notes/NoteRows.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/net/ServerReply.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "records/notes/NoteBuilder.h"
#include "records/notes/NoteSession.h"

namespace NoteRows {

// The relative interval is tried first; only when QBHelper gives none is a date parsed for month
// and day, and a text that parses as neither comes back unchanged in relative.
Time timeOf(const std::optional<std::string>& noteTime, const std::string& daySuffix) {
    Time t;
    std::string text = noteTime.value_or("");
    // "/" becomes "-" so both separators reach the parsers in one form.
    std::replace(text.begin(), text.end(), '/', '-');
    if (auto rel = QBHelper::intervalSinceNow(text)) {
        t.relative = *rel;
        return t;
    }
    auto date = QBHelper::dateFromString(text);
    if (!date) {
        t.relative = noteTime.value_or("");
        return t;
    }
    os::Value parts = QBHelper::getTimeProperty(*date);
    t.month = std::to_string(parts["month"].intValue()) + "月";
    t.day = std::to_string(parts["day"].intValue()) + daySuffix;
    return t;
}

// The first listed note of pageNumber marks where the whole page goes; later notes of that page
// are dropped, as are notes of other pages whose NID arrives. Example: listed A(p1) B(p2) C(p2)
// and page 2 = [C', D] give A, C', D.
std::vector<Note> mergePage(const std::vector<Note>& listed, const std::vector<Note>& page, int pageNumber) {
    std::set<std::int64_t> incoming;
    for (const auto& n : page) incoming.insert(n.NID);
    std::vector<Note> out;
    bool placed = false;
    for (const auto& n : listed) {
        if (n.indexPage == pageNumber) {
            if (!placed) out.insert(out.end(), page.begin(), page.end());
            placed = true;
        } else if (!incoming.count(n.NID)) {
            out.push_back(n);
        }
    }
    if (!placed) out.insert(out.end(), page.begin(), page.end());
    return out;
}

PageReply readPageReply(bool ok, const os::Value& reply, int page, bool loadMore, bool firstPage,
                        const std::vector<Note>& listed) {
    PageReply r;
    if (ok) {
        r.notes = NoteBuilder::getNoteArr(reply["Body"], page, NoteSession::userID());
        // A load-more drops notes already listed under any page, so an empty result means the page
        // added nothing new.
        if (loadMore)
            std::erase_if(r.notes, [&](const Note& n) {
                return std::any_of(listed.begin(), listed.end(), [&](const Note& l) { return l.NID == n.NID; });
            });
        // A first page or refresh replaces even when it comes back with no notes; only an empty
        // load-more toasts instead.
        if (!r.notes.empty() || !loadMore) {
            r.replace = true;
            r.nextPageListed = loadMore;
        } else {
            kit::toast("没数据了");
        }
    } else if (!ServerReply::answered(reply)) {
        // failure is kept for the first page's screen to show once its list is built.
        r.noReply = true;
        r.failure = kit::failureText(reply);
        if (!firstPage) kit::toast(r.failure);
    } else if (loadMore) {
        // A load-more is known by the request, not by where the list has bounced back to since.
        kit::toast("没数据了");
    } else if (reply["Body"].isArray()) {
        r.replace = true;  // the page came back empty: its listed notes are gone
    }
    return r;
}

namespace {
size_t itemsIn(const os::Value& body) { return body.isArray() ? body.size() : 0; }
}  // namespace

// The first page's item count becomes the full-page size that later load-mores are measured
// against; zero items means no more pages.
void MorePages::firstPage(const os::Value& body) {
    fullest_ = itemsIn(body);
    more_ = fullest_ > 0;
}

void MorePages::loadMore(const os::Value& reply, const PageReply& page) {
    if (page.noReply) return;
    size_t items = itemsIn(reply["Body"]);
    // Raw items are counted, not the filtered notes, so replies and notes outside the bank still
    // count toward a full page. Example: fullest 20, a load-more with 20 items and new notes keeps
    // more; 12 items end it.
    more_ = page.nextPageListed && items >= fullest_;
    fullest_ = std::max(fullest_, items);
}

void reloadList(ui::TableView& table, LoadMoreFooterView* footer, const MorePages& more) {
    table.reloadData();
    // The rows count as reaching past the table only when the content is at least 40 points taller
    // than its frame.
    bool longer = table.contentSize().height - 40 >= table.frame().height();
    bool pull = longer || more.mayHaveMore();
    if (footer) footer->setHidden(!pull);
    table.setScrollEnabled(pull);
}

std::shared_ptr<ui::TableViewCell> rowCell(ui::TableView& tv, const std::string& identifier,
                                           const std::vector<ui::View::Ptr>& rows, int row) {
    auto cell = tv.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, identifier);
    cell->selectionStyle = ui::TableViewCell::SelectionStyle::None;
    // The subviews are copied first so the loop does not walk the list it empties; a reused cell
    // keeps nothing from an earlier row, and an out-of-range row leaves it empty.
    for (auto& sub : std::vector<ui::View::Ptr>(cell->contentView().subviews())) sub->removeFromSuperview();
    if (row >= 0 && static_cast<size_t>(row) < rows.size()) cell->contentView().addSubview(rows[static_cast<size_t>(row)]);
    return cell;
}

bool pulledPastEnd(const ui::ScrollView& sv) {
    double y = sv.contentOffset().y;
    // The fractional part of the offset is taken off the overshoot, so only whole points count
    // toward the 40.
    return LoadMoreFooterView::overshoot(sv) - (y - std::floor(y)) > 40;
}

void fetchEnded(LoadMoreFooterView* footer, ui::TableView& table) {
    // Only a loading footer is reset; in any other state nothing happens.
    if (footer && footer->state() == LoadMoreFooterView::kLoading)
        footer->loadMoreshScrollViewDataSourceDidFinishedLoading(table);
}

void fetchEndedLater(std::weak_ptr<LoadMoreFooterView> footer, std::weak_ptr<ui::TableView> table) {
    os::dispatch::mainAsync([footer, table] {
        // A table gone by then skips the call; a footer gone passes null, which fetchEnded
        // ignores.
        if (auto t = table.lock()) fetchEnded(footer.lock().get(), *t);
    });
}

ui::View::Ptr noNotesView(double width, double height) {
    // A negative height is clamped to zero.
    auto v = std::make_shared<ui::View>(ui::Rect{0, 0, width, std::max(0.0, height)});
    v->setIdentifier("noNotes");
    // In the middle of the list.
    const ui::Rect box{(width - 300) / 2, 50, 300, 48};
    auto picture = v->add<ui::ImageView>(ui::Image::imageNamed("ic_Notenot_bg"));
    picture->setFrame(box);
    // The picture's words, for a bundle without the picture.
    auto words = v->add<ui::Label>(box, "还没有笔记");
    words->setTextAlignment(ui::TextAlignment::Center);
    words->setTextColor(ui::Color::grayColor());
    return v;
}

namespace {

// The client is its own delegate, so the page it asked for lives as long as the request does.
class PageClient : public MyNote, public MyNoteDelegate {
public:
    PageClient(std::weak_ptr<PageDelegate> delegate, int page, bool loadMore)
        : delegate_(std::move(delegate)), page_(page), loadMore_(loadMore) {}

    void didGetMyNotes(bool ok, const os::Value& json) override { pass(ok, json); }
    void didGetAllNoteByAID(bool ok, const os::Value& json) override { pass(ok, json); }

private:
    void pass(bool ok, const os::Value& json) {
        // A delegate that no longer exists drops the reply.
        if (auto d = delegate_.lock()) d->didGetPage(ok, json, page_, loadMore_);
    }

    std::weak_ptr<PageDelegate> delegate_;
    int page_;
    bool loadMore_;
};

}  // namespace

std::shared_ptr<MyNote> pageClient(std::weak_ptr<PageDelegate> delegate, int page, bool loadMore) {
    auto client = std::make_shared<PageClient>(std::move(delegate), page, loadMore);
    // The client receives its own replies through its overrides and passes them on with page_ and
    // loadMore_.
    client->setWeakDelegate(std::static_pointer_cast<MyNoteDelegate>(client));
    return client;
}

void requestPage(std::weak_ptr<PageDelegate> delegate, std::string subject, std::string question, int page, bool loadMore) {
    os::dispatch::detach(
        [delegate = std::move(delegate), subject = std::move(subject), question = std::move(question), page, loadMore] {
            auto client = pageClient(delegate, page, loadMore);
            if (question.empty())
                client->GetMyNotes(subject, page);
            else
                client->getAllNoteByAID(subject, question, page);
        });
}

}  // namespace NoteRows
