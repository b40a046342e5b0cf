#pragma once
// The chapter list ("chaptList1"): the chapter tree of the chosen subject's bank, one level per
// screen. A row with sub-chapters opens the next level; a leaf fetches the chapter's test and
// opens it on the answering screen. Chapter practice, chapter test and the pre-exam questions
// differ only in the title and in what the answering screen is given.
#include <memory>
#include <string>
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

    // Set by the opener.
    ExamMode testMode = ExamMode::Practice;  // practice or test
    bool isChapterTest = false;
    bool isExamYaTi = false;
    os::Value::Array arForCopy;  // the nodes of a sub-list
    bool isRequest = false;      // a sub-list: the tree is not read

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const os::Value::Array& arForTable() const { return arForTable_; }
    const os::Value::Array& arrayAll() const { return arrayAll_; }
    const TestBuilder::QuestionList& testArray() const { return testArray_; }
    const os::Value& testsJSON() const { return testsJSON_; }

    void viewDidLoad() override;

    void getLocalNavigation();
    void didGetNavigation(bool ok, const os::Value& json) override;
    // The title of the top list.
    void distinguish();
    void toExamming(const os::Value& node);
    void pushVC();
    void backToChapt();

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void testsArrived(const os::Value& node, const os::Value& reply, const std::optional<TestBuilder::QuestionList>& tests);

    std::shared_ptr<ui::TableView> tableView_;
    os::Value::Array arForTable_, arrayAll_;
    std::shared_ptr<Chapter> chapterBll_;
    TestBuilder::QuestionList testArray_;
    std::string chapterName_, chapterID_;
    os::Value testsJSON_;
};
