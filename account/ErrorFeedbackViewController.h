#pragma once
// The error report of a question, "errorFeedback" ("错题反馈"): a category and a free text sent
// with the question's id and the local bank's highest update batch; and the user's own
// suggestions and reports, "feedbackRecord" ("反馈记录"), each deletable.
#include <memory>
#include <string>

#include "account/Center.h"
#include "core/session/SessionScreens.h"
#include "core/store/Questions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class ErrorFeedbackViewController : public ui::ViewController,
                                    public ErrorReportScreen,
                                    public ui::TextViewDelegate,
                                    public CenterDelegate {
public:
    static constexpr const char* kIdentifier = "errorFeedback";
    static constexpr const char* kHint = "请您留下遇到的错误";

    // The question reported (its AllTestID goes with the report); null: none.
    void setCurrentTest(const Questions::Ptr& test) override { currentTest_ = test; }
    const Questions::Ptr& currentTest() const { return currentTest_; }

    void viewDidLoad() override;
    void submitClick();

    bool textViewShouldBeginEditing(ui::TextView& tv) override;
    void textViewDidEndEditing(ui::TextView& tv) override;
    void didErrorfeedback(bool ok, const os::Value& json) override;

private:
    // The category buttons, tags 0 to 3.
    void isChooesClick(int tag);
    void toFeedbackRecord();
    // The report as sent, or nothing (with the alert shown) when it may not go.
    std::optional<os::Value> report();
    // Each category button shows whether it is the one chosen: the three by their own selection,
    // 其他 while none of them is.
    void showChosenCategory();

    std::shared_ptr<ui::Button> erratumBtn_, repeatBtn_, answerBtn_, othersBtn_;
    std::shared_ptr<ui::TextView> feedbackTextView_;
    std::shared_ptr<ui::Label> feedback_lab_;
    std::shared_ptr<Center> centerBll_;
    bool isSelectText_ = false;
    Questions::Ptr currentTest_;
};

class FeedbackRecordViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public CenterDelegate {
public:
    static constexpr const char* kIdentifier = "feedbackRecord";

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The records shown, each [id, categories, content, subject].
    const os::Value& errfeedbackArrForTesting() const { return errfeedbackArr_; }

    void viewDidLoad() override;
    void removeSuggestion(int row);
    // What a record's content shows: after its second capital N, or all of it.
    static std::string shownContent(const std::string& content);

    void didGetSuggestion(bool ok, const os::Value& json) override;
    void didRemoveSuggestion(bool ok, const os::Value& json) override;
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    void load();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<Center> centerBll_;
    os::Value errfeedbackArr_ = os::Value::array();
    std::shared_ptr<ui::ImageView> noFeedback_;
};
