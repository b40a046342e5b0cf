#pragma once
// The notes on one question, "allNote" ("学习笔记"): the own-note row on top, then everybody's
// notes a page at a time, pulled up for more. The answering screen sets the session's
// "ALLTESTID" and pushes it; the screen asks for both lists again when its view loads and builds
// once both replies are in.
//
// A page reply (a reload or a load-more) replaces every listed note of its page, and a note is
// listed once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/MyNote.h"
#include "platform/os/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "practice/answering/PracticeNeighbours.h"
#include "records/notes/LoadMoreFooterView.h"
#include "records/notes/Note.h"
#include "records/notes/NoteRows.h"

class MyNoteViewController;

class AllNoteViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public MyNoteDelegate,
                              public LoadMoreFooterViewDelegate,
                              public NoteRows::PageDelegate,
                              public NotesScreen {
public:
    static constexpr const char* kIdentifier = "allNote";

    // NotesScreen: what the answering screen hands over before the push. Of these only
    // myNoteJson is used, when the own-notes reply of the screen's own request says JSON null.
    void setJson(const os::Value& v) override { json_ = v; }
    void setMyNoteJson(const os::Value& v) override { myNoteJson_ = v; }
    // The own-note row says its note was deleted.
    void setIsDelete(bool on) { isDelete_ = on; }

    const std::vector<Note>& noteArrayForTesting() const { return noteArray_; }  // note i is row i + 1
    const std::vector<ui::View::Ptr>& viewArrForTesting() const { return viewArr_; }
    int nextPageForTesting() const { return nextPage_; }        // pages listed
    bool isNextPageForTesting() const { return isNextPage_; }   // a load-more under way
    int isFirstViewForTesting() const { return isFirstView_; }  // 1 until both first replies are in
    const std::shared_ptr<MyNoteViewController>& myNoteVCForTesting() const { return myNoteVC_; }
    const std::shared_ptr<LoadMoreFooterView>& loadMoreFooterViewForTesting() const { return loadMoreFooterView_; }
    const std::shared_ptr<ui::TableView>& myTabelViewForTesting() const { return myTabelView_; }
    // The question and subject of this screen, read from the session when its view loaded.
    const std::string& questionID() const { return question_; }

    void viewDidLoad() override;
    // The own-note row changed (an add, an edit or a deletion): its view becomes row 0 again and
    // the first page is asked for again.
    void ownRowChanged();

    void didGetMyNote(bool ok, const os::Value& json) override;
    void didGetAllNoteByAID(bool ok, const os::Value& json) override;  // the first page
    void didGetPage(bool ok, const os::Value& json, int page, bool loadMore) override;
    void loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView& view) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& sv) override;
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool willDecelerate) override;

private:
    void getAllNoteByAID(int page);
    void buildList();
    void merge(const std::vector<Note>& notes, int page);
    void rebuildRows();
    ui::View::Ptr rowView(const Note& note, size_t index);
    void reloadTable();
    void makeTemplate();

    os::Value json_;  // the latest all-notes page ("Body"), None after a failed one
    os::Value myNoteJson_ = os::Value::array();
    std::vector<Note> noteArray_;
    std::vector<ui::View::Ptr> viewArr_;
    std::vector<Note> currentLoadNoteArray_;
    int nextPage_ = 1;
    int updatePage_ = 1;  // the page asked for last
    bool isNextPage_ = false;
    bool isLoading_ = false;
    int isFirstView_ = 0;
    int loadNumber_ = 0;
    bool isHaveMore_ = false;
    bool isDelete_ = false;
    std::shared_ptr<MyNoteViewController> myNoteVC_;
    std::shared_ptr<LoadMoreFooterView> loadMoreFooterView_;
    std::shared_ptr<MyNote> myNoteBll_;
    std::string subject_, question_;
    std::string firstPageFailure_;  // what a first page that failed tells, once the list is built
    NoteRows::MorePages more_;
    std::shared_ptr<ui::TableView> myTabelView_;
    // The note row's template, filled and copied for each row.
    std::shared_ptr<ui::View> contentView_, testView_, otherView_;
    std::shared_ptr<ui::Label> testLabel_, nameLabel_, timeLabel_;
};
