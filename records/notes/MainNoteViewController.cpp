/*
 * Lists the signed-in user's notes for the session's subject, page by page. The first page is
 * fetched in viewDidLoad, and its reply goes through didGetPage into buildList, which builds
 * noteArray_ from json_. noteArray_ feeds viewArr_, one prebuilt view per table row. Each row view
 * is a copy of a single template filled in by rowView; its buttons and tap call back with the
 * note's index. Pulling past the end, through the footer, asks NoteRows for page nextPage_ + 1,
 * and the reply merges into noteArray_. Edits, deletes and a return from the answering screen
 * rebuild the rows from noteArray_.
 */
#include "records/notes/MainNoteViewController.h"

#include <algorithm>

#include "account/AccountSession.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "records/notes/NoteBuilder.h"
#include "records/notes/NoteRows.h"
#include "records/notes/NoteSession.h"
#include "records/notes/UpdateNoteViewController.h"

namespace {

constexpr double kHeaderHeight = 80;  // the user's photo and name, below the bars
constexpr int kTextTag = 101, kOptionsTag = 102, kOptionButtonTag = 103, kEditTag = 104, kDeleteTag = 105;
const ui::Color kStrip = ui::Color::rgb255(67, 67, 67);

std::shared_ptr<ui::Button> addStripButton(ui::View& strip, const std::string& title, ui::Rect frame, int tag) {
    auto b = strip.add<ui::Button>(ui::Button::Type::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::whiteColor());
    b->setTag(tag);
    return b;
}

}  // namespace

void MainNoteViewController::viewDidLoad() {
    auto v = view();
    setTitle("我的笔记");
    v->setBackgroundColor(ui::Color::whiteColor());
    // isBack_ starts false so the first buildList resets the pages and reads json_. didFTbyAID
    // sets it to true, so later appearances only rebuild rows.
    isBack_ = false;
    subject_ = NoteSession::subject();

    // The header: the user's photo and name.
    logoView_ = v->add<ui::View>(kit::contentStrip(*v, kHeaderHeight));
    logoView_->setBackgroundColor(kStrip);
    auto app = QBHelper::getAppdelegate();
    os::Value user = app ? app->userSession()["userInfo"] : os::Value();
    std::string nick = user["NickName"].stringValue(), name = user["UserName"].stringValue();
    ui::Image::Ptr picture = AccountSession::headPhoto(name);
    headImageView_ = logoView_->add<ui::ImageView>(picture ? picture : ui::Image::imageNamed("defalut_userheader"));
    headImageView_->setFrame({15, 10, 60, 60});
    headImageView_->setCornerRadius(6);
    nameLable_ = logoView_->add<ui::Label>(ui::Rect{90, 28, 220, 24}, kit::shownText(nick.empty() ? name : nick));
    nameLable_->setTextColor(ui::Color::whiteColor());
    nameLable_->setFont(ui::Font::boldSystemFontOfSize(17));

    // The table starts below the header strip, which is kHeaderHeight tall, and fills the rest of
    // the content area.
    myTableView_ = v->add<ui::TableView>(kit::contentFrame(*v).inset({kHeaderHeight, 0, 0, 0}));
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTableView_->setIdentifier("mainNoteTable");
    myTableView_->separatorStyle = ui::TableView::SeparatorStyle::None;
    makeTemplate();

    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    // isFirstInToView_ makes the reply to this request build the whole list through buildList,
    // rather than merge a page into rows that do not exist yet.
    updatePage_ = 1;
    isFirstInToView_ = true;
    myNoteBll_->GetMyNotes(subject_, 1);
}

void MainNoteViewController::viewWillAppear(bool) {
    // On a return from the answering screen, the rows are rebuilt from the shared noteArray_
    // without a fetch. The first appearance does nothing, because the list is built when the first
    // page arrives.
    if (isBack_) buildList();
}

// A row runs across the list: the date at the left, the note taking the rest, its options at its
// right end.
void MainNoteViewController::makeTemplate() {
    // Built once from the table's width. Every row is laid out in these views and then copied, so
    // the template is reused and must be filled in again for each row.
    const double w = myTableView_->bounds().width(), noteWidth = w - 65;
    contentView_ = std::make_shared<ui::View>(ui::Rect{0, 5, w, 100});
    timeView_ = contentView_->add<ui::View>(ui::Rect{5, 0, 50, 50});
    monthLabel_ = timeView_->add<ui::Label>(ui::Rect{0, 0, 50, 20});
    monthLabel_->setFont(ui::Font::fontWithName("Helvetica", 12));
    monthLabel_->setTextAlignment(ui::TextAlignment::Center);
    dayLabel_ = timeView_->add<ui::Label>(ui::Rect{0, 20, 50, 28});
    dayLabel_->setFont(ui::Font::boldSystemFontOfSize(22));
    dayLabel_->setTextAlignment(ui::TextAlignment::Center);
    todayLabel_ = contentView_->add<ui::Label>(ui::Rect{2, 0, 56, 20});
    todayLabel_->setFont(ui::Font::fontWithName("Helvetica", 12));
    todayLabel_->setTextColor(ui::Color::grayColor());

    noteView_ = contentView_->add<ui::View>(ui::Rect{60, 0, noteWidth, 100});
    testView_ = noteView_->add<ui::View>(ui::Rect{0, 0, noteWidth, 60});
    testView_->setBackgroundColor(ui::Color::rgb255(226, 226, 226));
    testView_->setTag(kTextTag);
    xianBtn_ = testView_->add<ui::View>(ui::Rect{0, 0, noteWidth, 4});
    xianBtn_->setBackgroundColor(ui::Color::rgb255(54, 107, 166));
    xianBtn_->setUserInteractionEnabled(false);
    noteLabel_ = testView_->add<ui::Label>(ui::Rect{10, 14, noteWidth - 20, 20});
    showOptionView_ = noteView_->add<ui::View>(ui::Rect{0, 65, noteWidth, 30});
    showOptionView_->setBackgroundColor(kStrip);
    addStripButton(*showOptionView_, "选项", {noteWidth - 60, 0, 60, 30}, kOptionButtonTag);
    optionsView_ = showOptionView_->add<ui::View>(ui::Rect{noteWidth - 180, 0, 120, 30});
    optionsView_->setBackgroundColor(kStrip);
    optionsView_->setTag(kOptionsTag);
    addStripButton(*optionsView_, "编辑", {0, 0, 60, 30}, kEditTag);
    addStripButton(*optionsView_, "删除", {60, 0, 60, 30}, kDeleteTag);
}

// Fills the template for one note and sizes it from the note text's height. Then it copies the
// template and wires the copy's controls. The wiring must go on the copy, found by tag, because
// the template is changed again for the next row.
ui::View::Ptr MainNoteViewController::rowView(const Note& note, int index) {
    const double w = contentView_->bounds().width(), noteWidth = w - 65;
    QBHelper::setLabel(*noteLabel_, kit::shownText(note.noteStr.value_or("")), 14, noteWidth - 20);
    noteLabel_->setFrame({10, 14, noteLabel_->frame().width(), noteLabel_->frame().height()});
    noteLabel_->setTextColor(ui::Color::blackColor());
    // The grey box ends 20 below the text. The option strip sits 5 below the box, and the whole
    // note area ends at the strip's bottom.
    testView_->setFrame({0, 0, noteWidth, noteLabel_->frame().maxY() + 20});
    showOptionView_->setFrame({0, testView_->frame().maxY() + 5, noteWidth, 30});
    optionsView_->setHidden(true);
    noteView_->setFrame({60, 0, noteWidth, showOptionView_->frame().maxY()});
    auto time = NoteRows::timeOf(note.noteTime, "");
    // A relative time replaces the month and day block, so exactly one of the two shows.
    todayLabel_->setHidden(!time.relative);
    timeView_->setHidden(static_cast<bool>(time.relative));
    todayLabel_->setText(time.relative.value_or(""));
    monthLabel_->setText(time.month);
    dayLabel_->setText(time.day);
    contentView_->setFrame({0, 5, w, noteView_->frame().maxY() + 5});

    auto row = contentView_->copyView();
    auto weak = weakSelf<MainNoteViewController>();
    // Each handler holds the controller weakly along with the note's index in noteArray_, so a
    // closed screen ignores late taps. Indices shift only when rebuildRows builds every row again.
    auto control = [&](int tag, void (MainNoteViewController::*action)(int)) {
        if (auto b = std::dynamic_pointer_cast<ui::Control>(row->viewWithTag(tag)))
            b->addTarget(weak, ui::TouchUpInside, [weak, action, index](ui::Control&) {
                if (auto self = weak.lock()) ((*self).*action)(index);
            });
    };
    control(kOptionButtonTag, &MainNoteViewController::showOption);
    control(kEditTag, &MainNoteViewController::updateNote);
    control(kDeleteTag, &MainNoteViewController::deleteNote);
    if (auto text = row->viewWithTag(kTextTag))
        text->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, index](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->getFTbyAID(index);
        }));
    return row;
}

void MainNoteViewController::rebuildRows() {
    viewArr_.clear();
    // Row 0 is a zero-height spacer, so note i sits in row i + 1. heightForRowAtIndexPath and
    // showOption rely on this offset.
    viewArr_.push_back(std::make_shared<ui::View>(ui::Rect{0, 0, myTableView_->bounds().width(), 0}));
    for (size_t i = 0; i < noteArray_->size(); ++i) viewArr_.push_back(rowView((*noteArray_)[i], static_cast<int>(i)));
    // An empty list gets one extra row, the no-notes view, sized to the table's frame.
    if (noteArray_->empty())
        viewArr_.push_back(NoteRows::noNotesView(myTableView_->frame().width(), myTableView_->frame().height()));
}

void MainNoteViewController::buildList() {
    // Data source, delegate and footer are attached only here, after the first page's reply. The
    // footer is created once and kept across rebuilds.
    myTableView_->setDataSource(self<ui::TableViewDataSource>());
    myTableView_->setDelegate(self<ui::TableViewDelegate>());
    if (!loadMoreFooterView_) {
        loadMoreFooterView_ = std::make_shared<LoadMoreFooterView>(ui::Rect{0, 0, myTableView_->bounds().width(), 40});
        loadMoreFooterView_->setDelegate(self<LoadMoreFooterViewDelegate>());
        myTableView_->setTableFooterView(loadMoreFooterView_);
    }
    isHaveMore_ = true;
    // A first build resets both page counters and replaces noteArray_ with page 1 read from json_.
    // After a failed first page, json_ is None: the list is empty and the stored failure text is
    // shown.
    if (!isBack_) {
        nextPage_ = 1;
        updatePage_ = 1;
        noteArray_->clear();
        if (!json_.isNone()) *noteArray_ = NoteBuilder::getNoteArr(json_, 1, NoteSession::userID());
        more_.firstPage(json_);
        if (json_.isNone() && !firstPageFailure_.empty()) kit::toast(firstPageFailure_);
    }
    // On return the list is the one the question's notes may have changed; nothing is fetched.
    rebuildRows();
    reloadTable();
}

void MainNoteViewController::reloadTable() { NoteRows::reloadList(*myTableView_, loadMoreFooterView_.get(), more_); }

void MainNoteViewController::GetMyNotes(int page) {
    NoteRows::pageClient(self<NoteRows::PageDelegate>(), page, false)->GetMyNotes(subject_, page);
}

void MainNoteViewController::didGetMyNotes(bool ok, const os::Value& reply) { didGetPage(ok, reply, 1, false); }

void MainNoteViewController::didGetPage(bool ok, const os::Value& reply, int pageNumber, bool loadMore) {
    // Captured before anything else runs, because isFirstInToView_ is cleared further down in this
    // same call.
    bool waiting = isFirstInToView_;
    NoteRows::fetchEnded(loadMoreFooterView_.get(), *myTableView_);
    auto page = NoteRows::readPageReply(ok, reply, pageNumber, loadMore, waiting, *noteArray_);
    json_ = ok ? reply["Body"] : os::Value();
    // A failure text is kept only for the first page, which buildList shows. Any later missing
    // reply clears it.
    if (page.noReply) firstPageFailure_ = waiting ? page.failure : "";
    // nextPage_ only grows. A refetch of an earlier page, such as after an edit, leaves it where
    // it was.
    if (page.nextPageListed) nextPage_ = std::max(nextPage_, pageNumber);
    if (loadMore) more_.loadMore(reply, page);
    if (page.replace) {
        currentLoadNoteArray_ = page.notes;
        // While the first page is awaited, nothing is merged here. buildList reads json_ instead,
        // since it holds the same reply.
        if (!waiting) {
            *noteArray_ = NoteRows::mergePage(*noteArray_, page.notes, pageNumber);
            rebuildRows();
            reloadTable();
        }
    } else if (loadMore) {
        reloadTable();  // the footer goes from a short list that has all its notes
    }
    // The first reply, whether it succeeded or failed, builds the list once. Later replies go
    // through the merge above.
    if (isFirstInToView_) {
        isFirstInToView_ = false;
        buildList();
    }
    isLoading_ = false;
    if (loadMore) isNextPage_ = false;
}

void MainNoteViewController::loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView&) {
    // isLoading_ holds what NoteRows::pulledPastEnd returned on the last scroll event. When that
    // was false, no page is requested and the footer is just told the fetch has ended.
    if (!isLoading_) return NoteRows::fetchEndedLater(loadMoreFooterView_, myTableView_);
    isNextPage_ = true;
    // The page after the highest one listed. For example, with pages 1 to 3 listed, it asks for
    // page 4 as a load-more.
    NoteRows::requestPage(self<NoteRows::PageDelegate>(), subject_, "", nextPage_ + 1, true);
}

void MainNoteViewController::showOption(int index) {
    for (size_t row = 1; row < viewArr_.size(); ++row) {
        auto options = viewArr_[row]->viewWithTag(kOptionsTag);
        if (!options) continue;
        // The tapped row's strip toggles and every other row's strip hides. With index −1, no row
        // matches, so all strips hide.
        bool mine = index >= 0 && static_cast<int>(row) == index + 1;
        options->setHidden(mine ? !options->isHidden() : true);
    }
    if (index >= 0 && static_cast<size_t>(index) < noteArray_->size()) {
        currentUID_ = (*noteArray_)[static_cast<size_t>(index)].NID;
        updatePage_ = (*noteArray_)[static_cast<size_t>(index)].indexPage;
    }
    view()->endEditing(true);
}

void MainNoteViewController::updateNote(int index) {
    if (index < 0 || static_cast<size_t>(index) >= noteArray_->size()) return;
    const Note& note = (*noteArray_)[static_cast<size_t>(index)];
    currentUID_ = note.NID;
    updatePage_ = note.indexPage;
    // The edit screen is told which question the note belongs to through the session, as the
    // note's AID.
    NoteSession::setQuestionID(std::to_string(note.AID));
    auto vc = ScreenRegistry::instantiateAs<UpdateNoteViewController>(UpdateNoteViewController::kIdentifier);
    if (!vc) return;
    auto weak = weakSelf<MainNoteViewController>();
    // The block captures the note's page at the moment of opening. That page is fetched again as a
    // plain page, not a load-more, so its reply replaces that page's rows.
    vc->setUp({.noteStr = note.noteStr.value_or(""), .unID = note.NID, .cacelBlock = [weak, page = note.indexPage] {
                   if (auto self = weak.lock()) {
                       self->view()->endEditing(true);
                       // The page of the edited note, again: the reply replaces that page's rows.
                       NoteRows::requestPage(self->self<NoteRows::PageDelegate>(), self->subject_, "", page, false);
                   }
               }});
    updateNoteVC_ = vc;
    vc->show();
}

void MainNoteViewController::deleteNote(int index) {
    if (index < 0 || static_cast<size_t>(index) >= noteArray_->size()) return;
    // The note's id is read now but stored into currentUID_ only on confirm. didDeleteUserNote
    // removes whatever currentUID_ holds when the reply comes.
    updateRow_ = index;
    std::int64_t id = (*noteArray_)[static_cast<size_t>(index)].NID;
    auto weak = weakSelf<MainNoteViewController>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "您确定删除该笔记吗？", {"取消"},
               {kit::AlertButton("确定", [weak, id] {
                   if (auto self = weak.lock()) {
                       self->currentUID_ = id;
                       // Each confirmed delete uses its own new client, with this screen as its
                       // delegate.
                       auto client = std::make_shared<MyNote>();
                       client->setDelegate(self->self<MyNoteDelegate>());
                       client->deleteUserNote(id, self->subject_);
                   }
               })});
}

void MainNoteViewController::didDeleteUserNote(bool ok, const os::Value&) {
    if (!ok) {
        kit::toast("删除失败");
        return;
    }
    // The deleted note by its id: rows may have moved since the question was asked.
    std::erase_if(*noteArray_, [&](const Note& n) { return n.NID == currentUID_; });
    isHaveMore_ = true;
    rebuildRows();
    reloadTable();
}

void MainNoteViewController::getFTbyAID(int index) {
    if (index < 0 || static_cast<size_t>(index) >= noteArray_->size()) return;
    const Note& note = (*noteArray_)[static_cast<size_t>(index)];
    // The session gets the tapped note and a pointer to noteArray_ itself, so changes made on the
    // answering screen show up here on return.
    NoteSession::updateNote() = NoteSession::UpdateNote{note, noteArray_};
    auto client = std::make_shared<MyNote>();
    client->setDelegate(self<MyNoteDelegate>());
    client->fTbyAID(subject_, std::to_string(note.AID));
}

void MainNoteViewController::didFTbyAID(bool ok, const os::Value& reply) {
    if (!ok) {
        kit::toast(os::Bundle::localizedString("notCaption"));
        return;
    }
    // Set once the reply succeeds, even if it then yields no questions. The next viewWillAppear
    // will then rebuild the rows.
    isBack_ = true;
    auto questions = TestBuilder::changeJSonToTestArrayByDB(reply["Body"]);
    if (!questions || questions->empty()) {
        kit::toast(os::Bundle::localizedString("notCaption"));
        return;
    }
    pushExamming(*this, {.testPager = std::make_shared<TestPager>(std::move(*questions)),
                         .originalMode = ExamMode::Practice,
                         .isAllow = false,
                         .unSaveRecord = true});
}

int MainNoteViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(viewArr_.size()); }

std::shared_ptr<ui::TableViewCell> MainNoteViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    return NoteRows::rowCell(tv, "mainNoteCell", viewArr_, ip.row);
}

std::optional<double> MainNoteViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // Row 0 and any out-of-range row get zero height.
    if (ip.row <= 0 || static_cast<size_t>(ip.row) >= viewArr_.size()) return 0.0;
    const auto& v = viewArr_[static_cast<size_t>(ip.row)];
    if (v->identifier() == "noNotes") return v->frame().height();
    bool last = static_cast<size_t>(ip.row) + 1 == viewArr_.size();
    // Rows get 10 below their view, and the last row gets 10 more. For example, a 120-point row
    // view is 130 tall, or 140 if it is the last row.
    return v->frame().height() + 10 + (last ? 10 : 0);
}

void MainNoteViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, false);
    // A tap on a row outside its controls closes every open option strip.
    showOption(-1);
}

void MainNoteViewController::scrollViewDidScroll(ui::ScrollView& sv) {
    // Recorded on every scroll, whether or not a footer exists.
    // loadMoreTableFooterDidTriggerRefresh uses it to decide whether to fetch.
    isLoading_ = NoteRows::pulledPastEnd(sv);
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDidScroll(sv);
}

void MainNoteViewController::scrollViewDidEndDragging(ui::ScrollView& sv, bool) {
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreshScrollViewDidEndDragging(sv);
}
