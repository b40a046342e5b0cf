#pragma once
// The mock exam's set-up. Step 1 ("examSetting1") lists the exam's subjects, the second level of
// the chapter tree, all checked at first; step 2 ("examSetting2") asks the server for the styles
// of the checked subjects, takes a count per style and starts the exam in test mode.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/net/SimulationExam.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "practice/functions/Chapter.h"
#include "practice/functions/MockExam.h"

class ExamSetting1ViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ChapterDelegate {
public:
    static constexpr const char* kIdentifier = "examSetting1";

    // MockSubjectRow: {"subjectId", "subjectName", "isChecked"}.
    const os::Value::Array& sbjArrForTesting() const { return sbjArr_; }
    int didDeselectForTesting() const { return didDeselect_; }
    const std::shared_ptr<ui::TableView>& mytableviewForTesting() const { return mytableview_; }
    const std::shared_ptr<ui::Button>& btnSelectForTesting() const { return btnSelect_; }

    void viewDidLoad() override;
    void didGetNavigation(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    std::shared_ptr<Chapter> chapterBll();
    void cancelCheckAll();
    void nextSetting();

    os::Value::Array sbjArr_;
    os::Value listData_;
    int didDeselect_ = 0;
    std::shared_ptr<Chapter> chapterBll_;
    std::shared_ptr<ui::TableView> mytableview_;
    std::shared_ptr<ui::Button> btnSelect_;
};

class ExamSetting2ViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::TextFieldDelegate,
                                   public SimulationExamDelegate {
public:
    static constexpr const char* kIdentifier = "examSetting2";
    static constexpr int kStyleLabelTag = 11;
    static constexpr int kCountFieldTag = 12;

    // Set by the opener, step 1: every row, checked or not.
    void setSbjArr(os::Value::Array rows) { sbjArr_ = std::move(rows); }

    const os::Value::Array& styleListForTesting() const { return styleList_; }
    // What is typed for each style, in list order.
    const std::vector<std::string>& countsForTesting() const { return counts_; }
    const std::shared_ptr<ui::TableView>& mytableviewForTesting() const { return mytableview_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didGetSbjsStyle(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void textFieldDidBeginEditing(ui::TextField& tf) override;
    void textFieldDidEndEditing(ui::TextField& tf) override;
    bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& tf) override;

private:
    std::shared_ptr<SimulationExam> simulationExamBll();
    void startExam();
    void previous();
    void keyboardChanged(const ui::KeyboardChange& change);
    void scrollToEditedRow();
    // The table and its two buttons end above keyboardTop (the view's foot when it is down).
    void standAbove(double keyboardTop);
    std::optional<size_t> rowOf(const ui::TextField& tf) const;
    void examArrived(const os::Value& reply, const std::optional<TestBuilder::QuestionList>& tests);

    os::Value::Array sbjArr_;
    os::Value::Array styleList_;
    std::vector<std::string> counts_;
    std::shared_ptr<SimulationExam> simulationExamBll_;
    std::shared_ptr<ui::TableView> mytableview_;
    std::shared_ptr<ui::Button> btnPrevious_, btnStart_;
    ui::Size tableViewContentSize_;
    ui::Size keyboardSize_;
    std::optional<size_t> firstResponder_;
    std::shared_ptr<int> keyboardWatch_;
};
