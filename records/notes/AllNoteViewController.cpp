#include "records/notes/AllNoteViewController.h"

#include <algorithm>
#include <set>

#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "records/notes/MyNoteViewController.h"
#include "records/notes/NoteBuilder.h"
#include "records/notes/NoteRows.h"
#include "records/notes/NoteSession.h"

namespace {

constexpr int kSeparatorTag = 77;

}  // namespace

void AllNoteViewController::viewDidLoad() {
    auto v = view();
    setTitle("学习笔记");
    v->setBackgroundColor(ui::Color::whiteColor());
    myTabelView_ = std::make_shared<ui::TableView>(kit::contentFrame(*v));
    myTabelView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    myTabelView_->setIdentifier("allNoteTable");
    myTabelView_->separatorStyle = ui::TableView::SeparatorStyle::None;
    v->addSubview(myTabelView_);
    makeTemplate();

    subject_ = NoteSession::subject();
    question_ = NoteSession::questionID();
    myNoteBll = std::make_shared<MyNote>();
    myNoteBll->setDelegate(self<MyNoteDelegate>());
    isFirstView = 1;
    loadNumber = 0;
    updatePage = 1;
    myNoteBll->getMyNote(subject_, question_);
    myNoteBll->getAllNoteByAID(subject_, question_, 1);
    viewArr.clear();
}

void AllNoteViewController::makeTemplate() {
    contentView_ = std::make_shared<ui::View>(ui::Rect{0, 5, 320, 60});
    otherView_ = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 26});
    nameLabel_ = std::make_shared<ui::Label>(ui::Rect{10, 4, 160, 20});
    nameLabel_->setFont(ui::Font::fontWithName("Helvetica", 14));
    nameLabel_->setTextColor(ui::Color::rgb255(54, 107, 166));
    timeLabel_ = std::make_shared<ui::Label>(ui::Rect{170, 4, 140, 20});
    timeLabel_->setFont(ui::Font::fontWithName("Helvetica", 12));
    timeLabel_->setTextColor(ui::Color::grayColor());
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    otherView_->addSubview(nameLabel_);
    otherView_->addSubview(timeLabel_);
    testView_ = std::make_shared<ui::View>(ui::Rect{0, 26, 320, 30});
    testLabel_ = std::make_shared<ui::Label>(ui::Rect{10, 4, 300, 20});
    testView_->addSubview(testLabel_);
    contentView_->addSubview(otherView_);
    contentView_->addSubview(testView_);
}

ui::View::Ptr AllNoteViewController::rowView(const Note& note, size_t index) {
    // Texts from the server are label text: drawn as they stand, never read as markup.
    QBHelper::setLabel(*testLabel_, note.noteStr.value_or(""), 17, 300);
    testLabel_->setTextColor(ui::Color::blackColor());
    testView_->setFrame({0, 26, 320, testLabel_->frame().maxY() + 4});
    nameLabel_->setText(note.userName.value_or(""));
    auto time = NoteRows::timeOf(note.noteTime, "日");
    timeLabel_->setText(time.relative ? *time.relative : time.month + time.day);
    contentView_->setFrame({0, 5, 320, testView_->frame().maxY()});
    auto row = contentView_->copyView();
    if (index >= 1) {
        auto line = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 1});
        line->setTag(kSeparatorTag);
        line->setBackgroundColor(ui::Color::rgb255(224, 224, 224));
        row->addSubview(line);
    }
    return row;
}

void AllNoteViewController::rebuildRows() {
    ui::View::Ptr own = viewArr.empty() ? nullptr : viewArr.front();
    viewArr.clear();
    if (own) viewArr.push_back(own);
    for (size_t i = 0; i < noteArray.size(); ++i) viewArr.push_back(rowView(noteArray[i], i));
    if (noteArray.empty()) {
        double ownHeight = own ? own->frame().maxY() : 0;
        viewArr.push_back(NoteRows::noNotesView(myTabelView_->frame().height() - ownHeight));
    }
}

void AllNoteViewController::buildList() {
    isHaveMore = true;
    myTabelView_->setDataSource(self<ui::TableViewDataSource>());
    myTabelView_->setDelegate(self<ui::TableViewDelegate>());
    noteArray.clear();
    nextPage = 1;
    updatePage = 1;
    myNoteVC = ScreenRegistry::instantiateAs<MyNoteViewController>(MyNoteViewController::kIdentifier);
    viewArr.clear();
    if (myNoteVC) {
        myNoteVC->setJson(myNoteJson);
        myNoteVC->setAllNoteVC(self<AllNoteViewController>());
        myNoteVC->setIsOne(true);
        auto own = myNoteVC->view();
        own->setFrame({0, 5, 320, myNoteVC->rowHeight()});
        viewArr.push_back(own);
    }
    if (!json.isNone()) noteArray = NoteBuilder::getNoteArr(json, 1, NoteSession::userID());
    rebuildRows();
    if (json.isNone() && firstPageFailed_) QBNetworkHelper::hudPrompt(os::Bundle::localizedString("requestFaile"));
    if (!loadMoreFooterView) {
        loadMoreFooterView = std::make_shared<LoadMoreFooterView>(ui::Rect{0, 0, 320, 40});
        loadMoreFooterView->setDelegate(self<LoadMoreFooterViewDelegate>());
        myTabelView_->setTableFooterView(loadMoreFooterView);
    }
    reloadTable();
}

void AllNoteViewController::reloadTable() {
    myTabelView_->reloadData();
    // A list shorter than the table has no footer and does not scroll.
    bool longer = myTabelView_->contentSize().height - 40 >= myTabelView_->frame().height();
    if (loadMoreFooterView) loadMoreFooterView->setHidden(!longer);
    myTabelView_->setScrollEnabled(longer);
}

void AllNoteViewController::ownRowChanged() {
    if (!myNoteVC) return;
    auto own = myNoteVC->view();
    own->setFrame({0, 5, 320, myNoteVC->rowHeight() + 10});
    if (viewArr.empty())
        viewArr.push_back(own);
    else
        viewArr.front() = own;
    updatePage = 1;
    getAllNoteByAID(1);
}

void AllNoteViewController::getAllNoteByAID(int page) {
    NoteRows::pageClient(self<NoteRows::PageDelegate>(), page, false)->getAllNoteByAID(subject_, question_, page);
}

void AllNoteViewController::didGetMyNote(bool, const os::Value& reply) {
    ++loadNumber;
    const os::Value& body = reply["Body"];
    if (!body.isNull()) myNoteJson = MyNote::withoutRepeats(body);
    if (isFirstView && loadNumber == 2) {
        loadNumber = 0;
        isFirstView = 0;
        buildList();
    }
}

void AllNoteViewController::didGetAllNoteByAID(bool ok, const os::Value& reply) { didGetPage(ok, reply, 1, false); }

void AllNoteViewController::didGetPage(bool ok, const os::Value& reply, int pageNumber, bool loadMore) {
    ++loadNumber;
    bool waiting = isFirstView != 0;
    NoteRows::fetchEnded(loadMoreFooterView.get(), *myTabelView_);
    auto page = NoteRows::readPageReply(ok, reply, pageNumber, loadMore, waiting, noteArray);
    json = ok ? reply["Body"] : os::Value();
    if (page.noReply) firstPageFailed_ = waiting;
    if (page.nextPageListed) nextPage = std::max(nextPage, pageNumber);
    if (page.replace) {
        currentLoadNoteArray = page.notes;
        if (!waiting) merge(page.notes, pageNumber);
    }
    if (isFirstView && loadNumber == 2) {
        loadNumber = 0;
        isFirstView = 0;
        buildList();
    }
    isLoading = false;
    if (loadMore) isNextPage = false;
}

void AllNoteViewController::merge(const std::vector<Note>& notes, int page) {
    isDelete = false;
    noteArray = NoteRows::mergePage(noteArray, notes, page);
    rebuildRows();
    reloadTable();
}

void AllNoteViewController::loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView& footer) {
    if (!isLoading) return NoteRows::fetchEndedLater(loadMoreFooterView, myTabelView_);
    isHaveMore = true;
    updatePage = nextPage + 1;
    isNextPage = true;
    NoteRows::requestPage(self<NoteRows::PageDelegate>(), subject_, question_, updatePage, true);
}

int AllNoteViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(viewArr.size()); }

std::shared_ptr<ui::TableViewCell> AllNoteViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    return NoteRows::rowCell(tv, "allNoteCell", viewArr, ip.row);
}

std::optional<double> AllNoteViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= viewArr.size()) return 0.0;
    const auto& v = viewArr[static_cast<size_t>(ip.row)];
    if (ip.row == 0 && myNoteVC && v == myNoteVC->view()) return v->frame().maxY() - 5;
    if (v->identifier() == "noNotes") return v->frame().height();
    return v->frame().height() + 10;
}

void AllNoteViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, false);
    if (myNoteVC) myNoteVC->showOption(false);
    view()->endEditing(true);
}

void AllNoteViewController::scrollViewDidScroll(ui::ScrollView& sv) {
    isLoading = NoteRows::pulledPastEnd(sv);
    if (loadMoreFooterView) loadMoreFooterView->loadMoreScrollViewDidScroll(sv);
}

void AllNoteViewController::scrollViewDidEndDragging(ui::ScrollView& sv, bool) {
    if (loadMoreFooterView) loadMoreFooterView->loadMoreshScrollViewDidEndDragging(sv);
}
