#pragma once
// The chapter list ("chaptList1"): the chapter tree of the chosen subject's bank, one level per
// screen. A row with sub-chapters opens the next level; a leaf fetches the chapter's test and
// opens it on the answering screen. Chapter practice, chapter test and the pre-exam questions
// differ only in the title and in what the answering screen is given.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/session/StudyCodes.h"
#include "platform/os/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "practice/functions/Chapter.h"

class ChaptListViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ChapterDelegate {
public:
    static constexpr const char* kIdentifier = "chaptList1";

    // What the opener hands over.
    struct Setup {
        ExamMode testMode = ExamMode::Practice;  // practice or test
        bool chapterTest = false;                // this list is the chapter test
        bool examYaTi = false;                   // the pre-exam questions
        os::Value::Array arForCopy{};            // the nodes of a sub-list
        bool isRequest = false;                  // a sub-list: the tree is not read
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    const Setup& setupForTesting() const { return setup_; }
    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }
    const os::Value::Array& arForTableForTesting() const { return arForTable_; }

    void viewDidLoad() override;

    void didGetNavigation(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void getLocalNavigation();
    // The title of the top list.
    void distinguish();
    void toExamming(const os::Value& node);
    void pushVC();
    void testsArrived(const os::Value& node, const os::Value& reply, const std::optional<TestBuilder::QuestionList>& tests);

    Setup setup_;
    std::shared_ptr<ui::TableView> tableView_;
    os::Value::Array arForTable_;
    std::shared_ptr<Chapter> chapterBll_;
    TestBuilder::QuestionList testArray_;
    std::string chapterName_, chapterID_;
    os::Value testsJSON_;
};
