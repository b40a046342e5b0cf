#pragma once
// The search results ("findWordList"): the matching words with their explanations and examples, a
// star on each row (a tap on the row does the same) that adds the word to the word book or removes
// it, and a search field to search the whole list again.
#include <memory>
#include <string>

#include "dictionary/WordLists.h"
#include "dictionary/WordRows.h"
#include "dictionary/WordSearch.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class FindWordListViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kIdentifier = "findWordList";

    // Set by the opener before the screen is shown.
    void setFindWordArr(WordArray words);
    void setFindWord(std::string keyword) { findWord_ = std::move(keyword); }
    // The search over all, when the opener has one (made here at the first search otherwise).
    void setAllWordArr(WordArrayPtr all, std::shared_ptr<const WordSearch> search = nullptr) {
        allWordArr_ = std::move(all);
        allWordSearch_ = std::move(search);
    }
    const WordArray& findWordArrForTesting() const { return findWordArr_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool textFieldShouldReturn(ui::TextField& tf) override;

    const std::shared_ptr<ui::TextField>& findTextFieldForTesting() const { return findTextField_; }
    const std::shared_ptr<ui::TableView>& wordListTableView() const { return wordListTableView_; }

private:
    void findWordAction();
    // A row's star: the row toggle of that row's word.
    void rowStar(ui::Button& star);
    WordArray findWordArr_;
    std::string findWord_;
    WordArrayPtr allWordArr_;
    std::shared_ptr<const WordSearch> allWordSearch_;
    std::shared_ptr<WordRows> rows_;  // the table's data source and delegate
    std::shared_ptr<ui::TextField> findTextField_;
    std::shared_ptr<ui::Button> btn_findWord_;
    std::shared_ptr<ui::TableView> wordListTableView_;
};
