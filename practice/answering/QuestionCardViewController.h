#pragma once
// The answer card "questionCard", presented modally over the answering screen: one numbered
// button per question, coloured by its state and grouped by question style, with filters for
// all, wrong and unanswered questions. A number turns the answering screen to that question.
// The card reads the run once, when its view loads.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/session/StudyCodes.h"
#include "core/store/Questions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

class ExammingViewController;

class QuestionCardViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "questionCard";
    static constexpr double kCell = 62;    // a number's place
    static constexpr double kButton = 52;  // a number's button
    static constexpr double kMargin = 10;

    ~QuestionCardViewController() override;

    // The answering screen whose run the card shows, set by it before it presents the card.
    void setExamVC(std::weak_ptr<ExammingViewController> exam) { examVC_ = std::move(exam); }

    const std::shared_ptr<ui::SegmentedControl>& trainSegmentedForTesting() const { return trainSegmented_; }
    const std::shared_ptr<ui::SegmentedControl>& testSegmentedForTesting() const { return testSegmented_; }
    const std::shared_ptr<ui::View>& hintViewForTesting() const { return hintView_; }
    const std::shared_ptr<ui::TableView>& contentTableVCForTesting() const { return contentTableVC_; }
    const std::vector<std::string>& arrSectionForTesting() const { return arrSection_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Buttons in a line of the card's width.
    int buttonsPerLine() const;

    int numberOfSectionsInTableView(ui::TableView& tv) override;
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tv, int section) override;
    ui::View::Ptr viewForHeaderInSection(ui::TableView& tv, int section) override;

private:
    void segSwitch();
    void segSwitch2();
    void backClick();
    void toExamVC(ui::Button& button);

    using Groups = std::map<std::string, std::vector<Questions::Ptr>>;
    void showQuestions(const std::string& filter);
    // The title bar's place: right under the status bar, one bar high.
    static ui::Rect barFrame(double width);
    static std::vector<std::string> getArrSection(const std::vector<Questions::Ptr>& list);
    static void configQuestion(const Questions::Ptr& q, Groups& dict);
    // The picture of a question's button in a mode.
    static std::string pictureFor(ExamMode mode, int state);
    const std::vector<Questions::Ptr>& section(int s) const;
    int numberOf(const Questions::Ptr& q) const;

    std::weak_ptr<ExammingViewController> examVC_;
    std::shared_ptr<ui::SegmentedControl> trainSegmented_, testSegmented_;
    std::shared_ptr<ui::View> hintView_;
    std::vector<Questions::Ptr> allQuestions_, wrongQuestions_, notDoneQuestions_;
    Groups dictAllTest_, dictWrongTest_, dictNotTest_;
    std::shared_ptr<ui::TableView> contentTableVC_;
    std::shared_ptr<ui::NavigationBar> navBar_;
    std::vector<std::string> arrSection_;
    Groups dictDataSource_;
};
