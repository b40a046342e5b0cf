#pragma once
// My notes, "mainNote" ("我的笔记"): every note the signed-in user wrote on the subject's
// questions, a page at a time, pulled up for more. A row's options edit (the overlay) or delete
// its note; a tap on its text opens the note's question on the answering screen, in practice,
// with neither resume point nor learning record. On return from there the rows are built again
// from the list that screen's notes may have changed (the session's "updateNote").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/MyNote.h"
#include "platform/os/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "records/notes/LoadMoreFooterView.h"
#include "records/notes/Note.h"
#include "records/notes/NoteRows.h"

class UpdateNoteViewController;

class MainNoteViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public MyNoteDelegate,
                               public LoadMoreFooterViewDelegate,
                               public NoteRows::PageDelegate {
public:
    static constexpr const char* kIdentifier = "mainNote";

    // The notes listed, note i in row i + 1.
    const std::vector<Note>& noteArrayForTesting() const { return *noteArray_; }
    int nextPageForTesting() const { return nextPage_; }                 // pages listed
    bool isNextPageForTesting() const { return isNextPage_; }            // a load-more under way
    bool isFirstInToViewForTesting() const { return isFirstInToView_; }  // the first page not in yet
    // The edit overlay opened last.
    const std::shared_ptr<UpdateNoteViewController>& updateNoteVCForTesting() const { return updateNoteVC_; }
    const std::shared_ptr<ui::TableView>& myTableViewForTesting() const { return myTableView_; }
    const std::shared_ptr<ui::Label>& nameLableForTesting() const { return nameLable_; }
    const std::shared_ptr<ui::ImageView>& headImageViewForTesting() const { return headImageView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void didGetMyNotes(bool ok, const os::Value& json) override;  // the first page
    void didGetPage(bool ok, const os::Value& json, int page, bool loadMore) override;
    void didDeleteUserNote(bool ok, const os::Value& json) override;
    void didFTbyAID(bool ok, const os::Value& json) override;
    void loadMoreTableFooterDidTriggerRefresh(LoadMoreFooterView& view) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& sv) override;
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool willDecelerate) override;

private:
    // The row controls, by the note's index in noteArray; showOption with -1 hides every strip.
    void showOption(int index);
    void updateNote(int index);
    void deleteNote(int index);
    void getFTbyAID(int index);
    void GetMyNotes(int page);
    void buildList();
    void rebuildRows();
    ui::View::Ptr rowView(const Note& note, int index);
    void reloadTable();
    void makeTemplate();

    os::Value json_;  // the latest page ("Body"), None after a failed one
    // Shared with the session's "updateNote" while a question opened from here is shown.
    std::shared_ptr<std::vector<Note>> noteArray_ = std::make_shared<std::vector<Note>>();
    std::vector<ui::View::Ptr> viewArr_;
    std::vector<Note> currentLoadNoteArray_;
    int nextPage_ = 1;
    int updatePage_ = 1;  // the page of the note whose options were opened last
    bool isNextPage_ = false;
    bool isLoading_ = false;
    bool isFirstInToView_ = false;
    bool isHaveMore_ = false;
    bool isBack_ = false;
    std::int64_t currentUID_ = 0;
    int updateRow_ = 0;
    std::shared_ptr<LoadMoreFooterView> loadMoreFooterView_;
    std::shared_ptr<UpdateNoteViewController> updateNoteVC_;
    std::shared_ptr<MyNote> myNoteBll_;
    std::string subject_;
    std::string firstPageFailure_;  // what a first page that failed tells, once the list is built
    NoteRows::MorePages more_;
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::ImageView> headImageView_;
    std::shared_ptr<ui::Label> nameLable_;
    std::shared_ptr<ui::View> logoView_;
    // The note row's template.
    std::shared_ptr<ui::View> contentView_, noteView_, testView_, xianBtn_, showOptionView_, optionsView_, timeView_;
    std::shared_ptr<ui::Label> noteLabel_, monthLabel_, dayLabel_, todayLabel_;
};
