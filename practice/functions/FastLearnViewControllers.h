#pragma once
// Quick practice: the chapter tree one level per screen ("fastLearnList") and a chapter's
// questions with their answers, 20 rows a page ("fastLearnDetail"). A row or the browse button
// opens the page on the answering screen in reading mode; a redo there runs it as a test.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "practice/functions/Chapter.h"
#include "practice/functions/QuestionListScreen.h"

class FastLearnViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ChapterDelegate {
public:
    static constexpr const char* kIdentifier = "fastLearnList";

    // Set by the opener.
    bool isRequest = false;      // a lower level: the tree is not read
    os::Value::Array arForCopy;  // the nodes a parent hands down

    const os::Value::Array& arForTable() const { return arForTable_; }
    const std::shared_ptr<ui::TableView>& fastLearnTableView() const { return fastLearnTableView_; }

    void viewDidLoad() override;
    void didGetNavigation(bool ok, const os::Value& json) override;
    void toFastLearnDetail(const os::Value& node);

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    os::Value::Array arForTable_;
    std::shared_ptr<Chapter> chapterBll_;
    std::string softName_;
    std::shared_ptr<ui::TableView> fastLearnTableView_;
};

class FastLearnDetailViewController : public QuestionListScreen {
public:
    static constexpr const char* kIdentifier = "fastLearnDetail";

    FastLearnDetailViewController();

    // Set by the opener.
    std::string softname;
    std::string chapterid;
    std::string navTitle;
    std::int64_t testsCount = 0;  // the chapter's "Total"; once loaded, the number of rows

    const TestBuilder::QuestionList& testsList() const { return testsList_; }
    const os::Value::Array& chapterTestArray() const { return chapterTestArray_; }
    const os::Value& testsJSON() const { return testsJSON_; }
    // Whether a list has loaded; until then the toolbar does nothing.
    bool isLoaded() const { return loaded_; }

    void viewDidLoad() override;
    void getChapterTests();
    void previousPage() override;
    void nextPage() override;
    void fastPaging() override;
    void browsePage() override;

    // What the answering screen is given as its test reply for the page on display: the reply
    // with each session cut to the page's questions.
    os::Value pageJSON() const;

protected:
    void pushToExamingVC(const Questions::Ptr& question) override;

private:
    void testsArrived(bool ok, const os::Value& reply);
    void initFastLearnData();
    // Shows page pageIndex_ of the rows and questions.
    void cutPage();

    TestBuilder::QuestionList testsList_;
    os::Value::Array chapterTestArray_;
    os::Value testsJSON_;
    bool loaded_ = false;
};
