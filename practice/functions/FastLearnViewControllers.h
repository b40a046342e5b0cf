#pragma once
// Quick practice: the chapter tree one level per screen ("fastLearnList") and a chapter's
// questions with their answers, 20 rows a page ("fastLearnDetail"). A row or the browse button
// opens the page on the answering screen in reading mode; a redo there runs it as a test.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

    // What the opener hands over.
    struct Setup {
        bool isRequest = false;        // a lower level: the tree is not read
        os::Value::Array arForCopy{};  // the nodes a parent hands down
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    const std::shared_ptr<ui::TableView>& fastLearnTableViewForTesting() const { return fastLearnTableView_; }

    void viewDidLoad() override;
    void didGetNavigation(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void toFastLearnDetail(const os::Value& node);

    Setup setup_;
    os::Value::Array arForTable_;
    std::shared_ptr<Chapter> chapterBll_;
    std::string softName_;
    std::shared_ptr<ui::TableView> fastLearnTableView_;
};

class FastLearnDetailViewController : public QuestionListScreen {
public:
    static constexpr const char* kIdentifier = "fastLearnDetail";

    FastLearnDetailViewController();

    // What the opener hands over.
    struct Setup {
        std::string softname{};
        std::string chapterid{};
        std::string navTitle{};
        std::int64_t testsCount = 0;  // the chapter's "Total"; once loaded, the number of rows
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    const Setup& setupForTesting() const { return setup_; }
    const TestBuilder::QuestionList& testsListForTesting() const { return testsList_; }
    const os::Value::Array& chapterTestArrayForTesting() const { return chapterTestArray_; }
    // Whether a list has loaded; until then the toolbar does nothing.
    bool isLoadedForTesting() const { return loaded_; }

    void viewDidLoad() override;

protected:
    void previousPage() override;
    void nextPage() override;
    void fastPaging() override;
    void browsePage() override;
    void pushToExamingVC(const Questions::Ptr& question) override;

private:
    void getChapterTests();
    // What the answering screen is given as its test reply for the page on display: the reply
    // with each session cut to the page's questions.
    os::Value pageJSON() const;
    void testsArrived(bool ok, const os::Value& reply);
    void initFastLearnData();
    // Shows page pageIndex_ of the rows and questions.
    void cutPage();

    Setup setup_;
    TestBuilder::QuestionList testsList_;
    os::Value::Array chapterTestArray_;
    os::Value testsJSON_;
    bool loaded_ = false;
};
