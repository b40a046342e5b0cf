#pragma once
// What the search and quick practice share: the question rows of one page (title over
// "答案：" and the answer, in green), the toolbar with previous, next, jump, browse and the page
// label, and the jump dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "practice/functions/TestBuilder.h"

class QuestionListScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // The height of the toolbar at the foot.
    static constexpr double kToolbarHeight = 44;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Toolbar>& bottomToolbar() const { return bottomToolbar_; }
    const std::shared_ptr<ui::BarButtonItem>& pageButtonForTesting() const { return pageButton_; }
    std::int64_t pageIndexForTesting() const { return pageIndex_; }

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

protected:
    // cellIdentifier: the rows' reuse identifier; padding: added to the two texts' heights.
    QuestionListScreen(std::string cellIdentifier, double padding, double maxTextHeight);

    // The toolbar's buttons.
    virtual void previousPage() = 0;
    virtual void nextPage() = 0;
    virtual void fastPaging() = 0;
    virtual void browsePage() = 0;

    // The table and toolbar over the whole view.
    void makeListViews();
    // The rows shown, with the questions they stand for (same order).
    void showRows(os::Value::Array rows, TestBuilder::QuestionList questions);
    const os::Value::Array& rows() const { return rows_; }
    const TestBuilder::QuestionList& pageQuestions() const { return pageQuestions_; }
    // "<pageIndex>/<pageCount>页".
    void setToolBarPageButton();
    // The jump dialog: go(n) for a page from 1 to pageCount other than pageIndex.
    void showJumpDialog(const std::string& samePageMessage, std::function<void(std::int64_t)> go);
    // Opens the answering screen over the page at question (an element of pageQuestions).
    virtual void pushToExamingVC(const Questions::Ptr& question) = 0;

    std::int64_t pageIndex_ = 1;
    std::int64_t pageCount_ = 1;

private:
    double textWidth() const;

    std::string cellIdentifier_;
    double padding_, maxTextHeight_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Toolbar> bottomToolbar_;
    std::shared_ptr<ui::BarButtonItem> pageButton_;
    os::Value::Array rows_;
    TestBuilder::QuestionList pageQuestions_;
};
