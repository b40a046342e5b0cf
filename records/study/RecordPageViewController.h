#pragma once
// What the two paged record lists share ("myFavoritesDetail" and "errorRedoDetail"): one server
// page of 20 questions of a category at a time, shown as question and answer rows; previous, next
// and a jump dialog; removal by swiping a row or by selecting rows in batch mode ("全选"), each
// question id sent once; the page's questions opened on "examming" in reading mode. A failed page
// keeps the page on display; a failed removal puts the rows back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/session/StudyCodes.h"
#include "core/store/Questions.h"
#include "platform/os/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

namespace recordpage {

constexpr int kPageSize = 20;

// Pages of kPageSize for a count: 45 gives 3, 40 gives 2, 0 (or less) gives 0.
std::int64_t pageCount(std::int64_t count);
// "n/N页".
std::string pageLabel(std::int64_t index, std::int64_t count);

}  // namespace recordpage

class RecordPageViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // The category, as the list's setUp gave it; testsCount goes down as questions are removed.
    const std::string& sbjid() const { return sbjid_; }  // the question subject's id, or the band's code
    std::int64_t testsCountForTesting() const { return testsCount_; }

    // The page on display, or being fetched, and the rows shown ({"AID", "Title", "AnswerText"} per question).
    std::int64_t pageIndex() const { return pageIndex_; }
    const os::Value& rowsForTesting() const { return rows_; }

    const std::shared_ptr<ui::BarButtonItem>& browseButton() const { return browseButton_; }
    const std::shared_ptr<ui::TableView>& myTableViewForTesting() const { return myTableView_; }
    const std::shared_ptr<ui::BarButtonItem>& pageButtonForTesting() const { return pageButton_; }
    const std::shared_ptr<ui::BarButtonItem>& previousButtonForTesting() const { return previousButton_; }
    const std::shared_ptr<ui::BarButtonItem>& nextButtonForTesting() const { return nextButton_; }
    const std::shared_ptr<ui::BarButtonItem>& btnBatchRemoveForTesting() const { return btnBatchRemove_; }
    const std::shared_ptr<ui::BarButtonItem>& selectAllButtonForTesting() const { return selectAllButton_; }
    const std::shared_ptr<ui::Button>& btnBatchRemove2ForTesting() const { return btnBatchRemove2_; }
    bool isBatchModeForTesting() const { return batchMode_; }
    bool isRemovingForTesting() const { return removing_; }

    void viewDidLoad() override;

    // ---- Table.
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didDeselectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void commitEditingStyle(ui::TableView& tv, ui::TableViewCellEditingStyle style, const ui::IndexPath& ip) override;
    bool commitsEditingStyle() override { return true; }
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return "移除";
    }

protected:
    // What differs between the two lists.
    struct Texts {
        const char* cell;          // reuse identifier
        const char* pagingTitle;   // the previous/next and empty-page alerts
        const char* lastPage;      // "已经是最后一页了", with or without "！"
        const char* jumpTitle;     // the jump dialog
        const char* removalTitle;  // the removal alerts
        const char* chapterName;   // the answering screen's title
        StudyFunction functionState;
    };
    virtual const Texts& texts() const = 0;
    // The list's navigation title.
    virtual std::string listTitle() const = 0;
    // Sends the request of the page at pageIndex; false when there is none to send.
    virtual bool requestPage() = 0;
    // Sends the removal of deleteList.
    virtual void requestRemoval() = 0;
    // A failed page reply: the alert of the list.
    virtual void pageFailed(const os::Value& json) = 0;

    // The opener's category, from the list's setup.
    void setCategory(std::string softEName, std::string sbjid, std::int64_t testsCount);
    const std::string& softEName() const { return softEName_; }
    // The question ids of the removal under way.
    const std::vector<std::string>& deleteList() const { return deleteList_; }

    // The loading state and the request of page 1.
    void reload();
    void fetch();
    void pageArrived(bool ok, const os::Value& json);
    void removalAnswered(bool ok, const os::Value& json);

private:
    // ---- Actions.
    void previousPage();
    void nextPage();
    void fastPaging();
    void browsePage();
    void batchRemove();
    void batchRemove2();
    void selectAllItem();

    void showPage(std::vector<Questions::Ptr> questions, const os::Value& json);
    void updatePageButton();
    void refreshCount();
    void selectRowsLike(size_t row, bool on);
    void restoreNormalInterface();
    void cancelRemoval();
    void removalSucceeded();
    void openAt(size_t question);
    // The question of a row on display (rows removed and waiting leave their questions in testsList_).
    std::optional<size_t> questionOfRow(size_t row) const;
    bool busy() const { return removing_; }

    std::string softEName_;
    std::string sbjid_;
    std::int64_t testsCount_ = 0;
    std::int64_t pageIndex_ = 1;
    std::int64_t pageCount_ = 0;
    // The page's questions and its reply, as the answering screen opens them.
    std::vector<Questions::Ptr> testsList_;
    os::Value testsJSON_;
    os::Value rows_ = os::Value::array();
    os::Value originalArray_ = os::Value::array();  // the rows before a removal
    std::vector<std::string> deleteList_;

    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::Toolbar> bottomToolBar_;
    std::shared_ptr<ui::BarButtonItem> pageButton_, previousButton_, nextButton_, browseButton_, btnBatchRemove_,
        selectAllButton_;
    std::shared_ptr<ui::Button> btnBatchRemove2_;

    std::int64_t shownPage_ = 1;
    bool batchMode_ = false;
    bool removing_ = false;
    // The jump dialog's "跳转": the page typed in.
    void jumpTo(ui::AlertView& dialog);
};
