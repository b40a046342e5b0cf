#pragma once
// The exam guide list "examGuideList": the guide tree of the chosen subject's bank, one level at
// a time. The tree is in "InfoID": the top level has three ASCII digits, the children of X are
// X followed by exactly three more ASCII digits (compared as text; no pattern is made from bank
// data). A row with children shows them, with a breadcrumb in the navigation bar for the first
// two levels; a leaf opens its article ("examGuideContent"). Entries that are not objects with a
// text "InfoID" and "Title" are skipped.
#include <memory>
#include <string>

#include "home/content/ExamGuide.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ExamGuideViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ExamGuideDelegate {
public:
    static constexpr const char* kIdentifier = "examGuideList";

    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }
    const std::shared_ptr<ui::View>& titleViewForTesting() const { return titleView_; }
    const std::shared_ptr<ui::Button>& backButtonForTesting() const { return backButton_; }
    const std::shared_ptr<ui::Button>& back1ButtonForTesting() const { return back1Button_; }
    const std::shared_ptr<ui::Button>& back2ButtonForTesting() const { return back2Button_; }

    void viewDidLoad() override;
    void didGetExamGuide(bool ok, const os::Value& json) override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // Whether an id is of the top level, and whether child is a child of parent.
    static bool isTopLevel(const std::string& infoId);
    static bool isChildOf(const std::string& child, const std::string& parent);
    // The breadcrumb's actions: back to the top level, back to the first level's children.
    void rootDirectory();
    void backToTop();

    // The entries of array whose id passes.
    template <class Pred>
    os::Value filter(Pred pred) const;
    void clicksOne();
    void clicksTwo();
    // A button of the breadcrumb, added to bar.
    std::shared_ptr<ui::Button> breadcrumb(ui::View& bar, ui::Rect frame, const std::string& title, const char* picture);

    // All entries as read, the entries shown, the children of the chosen first- and second-level
    // entries, the entry tapped last and the one handed to the article.
    os::Value array_ = os::Value::array();
    os::Value arrayAll_ = os::Value::array();
    os::Value arrayOne_ = os::Value::array();
    os::Value arrayTwo_ = os::Value::array();
    os::Value rowValue_, rowInfo_;
    std::string titleNameOne_;  // caption of the third breadcrumb button
    std::string softName_;      // the chosen subject's "Value", handed on
    std::shared_ptr<ExamGuide> examGuideBll_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::Button> backButton_, back1Button_, back2Button_;
};
