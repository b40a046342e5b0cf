/*
 * Shows one question's notes in a table whose rows are prebuilt views kept in viewArr_, row 0
 * being the embedded own-note controller's view. When the view loads, both the own note and the
 * first page are requested; each reply counts up loadNumber_, and once both are in, buildList
 * builds every row. Later page replies reach didGetPage and are merged with NoteRows::mergePage
 * before the rows are rebuilt. A pull past the end of the list, seen in scrollViewDidScroll, lets
 * the footer trigger ask for the page after the last one listed.
 */
#include "records/notes/AllNoteViewController.h"

#include <algorithm>
#include <set>

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "records/notes/MyNoteViewController.h"
#include "records/notes/NoteBuilder.h"
#include "records/notes/NoteRows.h"
#include "records/notes/NoteSession.h"

namespace {

// Tag of the one-point line drawn on top of each note row after the first.
constexpr int kSeparatorTag = 77;

}  // namespace

void AllNoteViewController::viewDidLoad() {
    auto v = view();
    setTitle("学习笔记");
    v->setBackgroundColor(ui::Color::whiteColor());
    myTabelView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    myTabelView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTabelView_->setIdentifier("allNoteTable");
    myTabelView_->separatorStyle = ui::TableView::SeparatorStyle::None;
    makeTemplate();

    subject_ = NoteSession::subject();
    question_ = NoteSession::questionID();
    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    // Both replies are counted up to two before the list is built, so the flag and the counter are
    // set before either request goes out.
    isFirstView_ = 1;
    loadNumber_ = 0;
    updatePage_ = 1;
    myNoteBll_->getMyNote(subject_, question_);
    myNoteBll_->getAllNoteByAID(subject_, question_, 1);
    // Stays empty until buildList; the table gets its data source only there.
    viewArr_.clear();
}

// A row runs across the list: the name at the left, the time at the right end.
void AllNoteViewController::makeTemplate() {
    // The template is sized from the table's width at load; rowView reads that width back from
    // contentView_.
    const double w = myTabelView_->bounds().width();
    contentView_ = std::make_shared<ui::View>(ui::Rect{0, 5, w, 60});
    otherView_ = contentView_->add<ui::View>(ui::Rect{0, 0, w, 26});
    nameLabel_ = otherView_->add<ui::Label>(ui::Rect{10, 4, 160, 20});
    nameLabel_->setFont(ui::Font::fontWithName("Helvetica", 14));
    nameLabel_->setTextColor(ui::Color::rgb255(54, 107, 166));
    timeLabel_ = otherView_->add<ui::Label>(ui::Rect{w - 150, 4, 140, 20});
    timeLabel_->setFont(ui::Font::fontWithName("Helvetica", 12));
    timeLabel_->setTextColor(ui::Color::grayColor());
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    testView_ = contentView_->add<ui::View>(ui::Rect{0, 26, w, 30});
    testLabel_ = testView_->add<ui::Label>(ui::Rect{10, 4, w - 20, 20});
}

// The shared template labels are filled and resized, testView_ to the text's height plus 4 and
// contentView_ to fit it, then copied; rows are therefore built one at a time, each copy fixing
// the template's state at that moment.
ui::View::Ptr AllNoteViewController::rowView(const Note& note, size_t index) {
    // Texts from the server are label text: drawn as they stand, never read as markup.
    const double w = contentView_->bounds().width();
    QBHelper::setLabel(*testLabel_, kit::shownText(note.noteStr.value_or("")), 17, w - 20);
    testLabel_->setTextColor(ui::Color::blackColor());
    testView_->setFrame({0, 26, w, testLabel_->frame().maxY() + 4});
    nameLabel_->setText(kit::shownText(note.userName.value_or("")));
    auto time = NoteRows::timeOf(note.noteTime, "日");
    // Either the relative text or the month and day joined, as in "3月" with "5日".
    timeLabel_->setText(time.relative ? *time.relative : time.month + time.day);
    contentView_->setFrame({0, 5, w, testView_->frame().maxY()});
    auto row = contentView_->copyView();
    // Index 0, the first note row, sits right under the own-note row and gets no line.
    if (index >= 1) {
        auto line = row->add<ui::View>(ui::Rect{0, 0, w, 1});
        line->setTag(kSeparatorTag);
        line->setBackgroundColor(ui::Color::rgb255(224, 224, 224));
    }
    return row;
}

void AllNoteViewController::rebuildRows() {
    // The front view is kept as the own-note row; note rows after it are made anew.
    ui::View::Ptr own = viewArr_.empty() ? nullptr : viewArr_.front();
    viewArr_.clear();
    if (own) viewArr_.push_back(own);
    for (size_t i = 0; i < noteArray_.size(); ++i) viewArr_.push_back(rowView(noteArray_[i], i));
    if (noteArray_.empty()) {
        double ownHeight = own ? own->frame().maxY() : 0;
        // The no-notes row fills what is left of the table's height under the own-note row.
        viewArr_.push_back(NoteRows::noNotesView(myTabelView_->frame().width(), myTabelView_->frame().height() - ownHeight));
    }
}

void AllNoteViewController::buildList() {
    isHaveMore_ = true;
    myTabelView_->setDataSource(self<ui::TableViewDataSource>());
    myTabelView_->setDelegate(self<ui::TableViewDelegate>());
    noteArray_.clear();
    nextPage_ = 1;
    updatePage_ = 1;
    // A new own-note controller is made on each build, set up from myNoteJson_ with a weak link
    // back to this screen.
    myNoteVC_ = ScreenRegistry::instantiateAs<MyNoteViewController>(MyNoteViewController::kIdentifier);
    viewArr_.clear();
    if (myNoteVC_) {
        myNoteVC_->setUp({.json = myNoteJson_, .allNoteVC = weakSelf<AllNoteViewController>(), .isOne = true});
        auto own = myNoteVC_->view();
        own->setFrame({0, 5, myTabelView_->bounds().width(), myNoteVC_->rowHeight()});
        viewArr_.push_back(own);
    }
    // A failed last page leaves json_ None, so the list starts with no notes.
    if (!json_.isNone()) noteArray_ = NoteBuilder::getNoteArr(json_, 1, NoteSession::userID());
    more_.firstPage(json_);
    rebuildRows();
    // The failure is told only when the page that the list was built from had failed.
    if (json_.isNone() && !firstPageFailure_.empty()) kit::toast(firstPageFailure_);
    if (!loadMoreFooterView_) {
        loadMoreFooterView_ = std::make_shared<LoadMoreFooterView>(ui::Rect{0, 0, myTabelView_->bounds().width(), 40});
        loadMoreFooterView_->setDelegate(self<LoadMoreFooterViewDelegate>());
        myTabelView_->setTableFooterView(loadMoreFooterView_);
    }
    reloadTable();
}

void AllNoteViewController::reloadTable() { NoteRows::reloadList(*myTabelView_, loadMoreFooterView_.get(), more_); }

void AllNoteViewController::ownRowChanged() {
    if (!myNoteVC_) return;
    auto own = myNoteVC_->view();
    // Ten taller than in buildList; heightForRowAtIndexPath takes maxY minus 5, so a rowHeight of
    // 80 gives row 0 a height of 80 at build and 90 after a change.
    own->setFrame({0, 5, myTabelView_->bounds().width(), myNoteVC_->rowHeight() + 10});
    if (viewArr_.empty())
        viewArr_.push_back(own);
    else
        viewArr_.front() = own;
    updatePage_ = 1;
    getAllNoteByAID(1);
}

void AllNoteViewController::getAllNoteByAID(int page) {
    NoteRows::pageClient(self<NoteRows::PageDelegate>(), page, false)->getAllNoteByAID(subject_, question_, page);
}

void AllNoteViewController::didGetMyNote(bool, const os::Value& reply) {
    ++loadNumber_;
    const os::Value& body = reply["Body"];
    // A reply without a body keeps the own-note data held before, such as what setMyNoteJson
    // handed over.
    if (!body.isNull()) myNoteJson_ = MyNote::withoutRepeats(body);
    if (isFirstView_ && loadNumber_ == 2) {
        loadNumber_ = 0;
        isFirstView_ = 0;
        buildList();
    }
}

void AllNoteViewController::didGetAllNoteByAID(bool ok, const os::Value& reply) { didGetPage(ok, reply, 1, false); }

void AllNoteViewController::didGetPage(bool ok, const os::Value& reply, int pageNumber, bool loadMore) {
    ++loadNumber_;
    // While the first build is pending the page is only kept, not merged; buildList reads it from
    // json_ instead.
    bool waiting = isFirstView_ != 0;
    NoteRows::fetchEnded(loadMoreFooterView_.get(), *myTabelView_);
    auto page = NoteRows::readPageReply(ok, reply, pageNumber, loadMore, waiting, noteArray_);
    // Set before the build check below, so buildList sees this reply's body.
    json_ = ok ? reply["Body"] : os::Value();
    if (page.noReply) firstPageFailure_ = waiting ? page.failure : "";
    // Only ever grows: a reply for an earlier page does not move it back.
    if (page.nextPageListed) nextPage_ = std::max(nextPage_, pageNumber);
    if (loadMore) more_.loadMore(reply, page);
    if (page.replace) {
        currentLoadNoteArray_ = page.notes;
        if (!waiting) merge(page.notes, pageNumber);
    } else if (loadMore) {
        reloadTable();  // the footer goes from a short list that has all its notes
    }
    if (isFirstView_ && loadNumber_ == 2) {
        loadNumber_ = 0;
        isFirstView_ = 0;
        buildList();
    }
    isLoading_ = false;
    if (loadMore) isNextPage_ = false;
}

void AllNoteViewController::merge(const std::vector<Note>& notes, int page) {
    isDelete_ = false;
    noteArray_ = NoteRows::mergePage(noteArray_, notes, page);
    rebuildRows();
    reloadTable();
}

void AllNoteViewController::loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView& footer) {
    // isLoading_ here means the last scroll went past the end; without that the footer is only
    // ended. Otherwise, with nextPage_ at 2, page 3 is asked for.
    if (!isLoading_) return NoteRows::fetchEndedLater(loadMoreFooterView_, myTabelView_);
    isHaveMore_ = true;
    updatePage_ = nextPage_ + 1;
    isNextPage_ = true;
    NoteRows::requestPage(self<NoteRows::PageDelegate>(), subject_, question_, updatePage_, true);
}

int AllNoteViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(viewArr_.size()); }

std::shared_ptr<ui::TableViewCell> AllNoteViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    return NoteRows::rowCell(tv, "allNoteCell", viewArr_, ip.row);
}

std::optional<double> AllNoteViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // The own-note row's frame starts at y 5, so maxY minus 5 is its height; note rows get 10 more
    // than their view, while the no-notes row gets exactly its own height.
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= viewArr_.size()) return 0.0;
    const auto& v = viewArr_[static_cast<size_t>(ip.row)];
    if (ip.row == 0 && myNoteVC_ && v == myNoteVC_->view()) return v->frame().maxY() - 5;
    if (v->identifier() == "noNotes") return v->frame().height();
    return v->frame().height() + 10;
}

void AllNoteViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, false);
    // Any tap on the list also hides the own-note row's options and the keyboard.
    if (myNoteVC_) myNoteVC_->showOption(false);
    view()->endEditing(true);
}

void AllNoteViewController::scrollViewDidScroll(ui::ScrollView& sv) {
    // Recomputed on every scroll, so it reflects where the last scroll left the list.
    isLoading_ = NoteRows::pulledPastEnd(sv);
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDidScroll(sv);
}

void AllNoteViewController::scrollViewDidEndDragging(ui::ScrollView& sv, bool) {
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreshScrollViewDidEndDragging(sv);
}
