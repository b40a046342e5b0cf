#pragma once
// The answer card "questionCard", presented modally over the answering screen: one numbered
// button per question, coloured by its state and grouped by question style, with filters for
// all, wrong and unanswered questions. A number turns the answering screen to that question.
// The card reads the run once, when its view loads.
#include <map>
#include <memory>
#include <string>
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

    std::weak_ptr<ExammingViewController> examVC;
    std::shared_ptr<ui::SegmentedControl> trainSegmented, testSegmented;
    std::shared_ptr<ui::View> hintView;
    std::vector<Questions::Ptr> allQuestions, wrongQuestions, notDoneQuestions;
    using Groups = std::map<std::string, std::vector<Questions::Ptr>>;
    Groups dictAllTest, dictWrongTest, dictNotTest;
    std::shared_ptr<ui::TableView> contentTableVC;
    std::shared_ptr<ui::NavigationBar> navBar;
    std::vector<std::string> arrSection;
    Groups dictDataSource;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void showQuestions(const std::string& filter);
    void segSwitch();
    void segSwitch2();
    void backClick();
    void toExamVC(ui::Button& button);
    static std::vector<std::string> getArrSection(const std::vector<Questions::Ptr>& list);
    static void configQuestion(const Questions::Ptr& q, Groups& dict);
    // Buttons in a line of the card's width.
    int buttonsPerLine() const;
    // The picture of a question's button in a mode.
    static std::string pictureFor(ExamMode mode, int state);

    int numberOfSectionsInTableView(ui::TableView& tv) override;
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tv, int section) override;
    ui::View::Ptr viewForHeaderInSection(ui::TableView& tv, int section) override;

private:
    const std::vector<Questions::Ptr>& section(int s) const;
    int numberOf(const Questions::Ptr& q) const;
};
