#pragma once
// The question search ("findTest"): a keyword goes to the server, the hits of the chosen
// subject come back a page of 20 at a time and show as question rows. A row (or the browse
// button) opens the page on the answering screen in reading mode; a long press offers to add the
// row's question to the favourites.
#include <memory>
#include <optional>
#include <string>

#include "core/net/MyFavorite.h"
#include "platform/os/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "practice/functions/QuestionListScreen.h"
#include "practice/functions/SearchTest.h"

class FindTestViewController : public QuestionListScreen,
                               public ui::SearchBarDelegate,
                               public ui::ActionSheetDelegate,
                               public MyFavoriteDelegate {
public:
    static constexpr const char* kIdentifier = "findTest";
    static constexpr double kLongPress = 1.0;

    FindTestViewController();

    const std::shared_ptr<ui::SearchBar>& findContentFieldForTesting() const { return findContentField_; }
    const TestBuilder::QuestionList& testsListForTesting() const { return pageQuestions(); }
    const os::Value::Array& findTestsArrayForTesting() const { return rows(); }
    std::optional<ui::IndexPath> longPressRowForTesting() const { return longPressRow_; }

    void viewDidLoad() override;

    void searchBarSearchButtonClicked(ui::SearchBar& sb) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didAddfavour(bool ok, const os::Value& reply) override;

protected:
    void previousPage() override;
    void nextPage() override;
    void fastPaging() override;
    void browsePage() override;
    void pushToExamingVC(const Questions::Ptr& question) override;

private:
    void bindingLongPress();
    // Asks for page of keyword; the page on display stays until hits come.
    void postFindInfo(const std::string& keyword, std::int64_t page, bool newSearch = false);
    void pageArrived(const std::string& keyword, std::int64_t page, bool newSearch, bool ok, const os::Value& reply);
    void postAddfavour();

    std::shared_ptr<ui::SearchBar> findContentField_;
    std::shared_ptr<ui::Label> lblHint_;
    std::string softName_;
    std::string findContent_;     // keyword of the page on display
    std::int64_t shownPage_ = 1;  // page on display
    os::Value testsCount_;
    std::optional<ui::IndexPath> longPressRow_;
    std::shared_ptr<SearchTest> searchTestBll_;
    std::shared_ptr<MyFavorite> myFavoriteBll_;
};
