#pragma once
// The dictionary home ("englishDictionary", "英语词典"): reads the word list once when it first
// comes on screen, shows the sizes of the three study lists and of the word book, opens the
// learning screen on a list, the memory drill, a search over the headwords and the settings.
// Every appearance refreshes the word-book count and empties the search field.
#include <memory>
#include <optional>

#include "dictionary/WordLists.h"
#include "dictionary/WordSearch.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class EnglishDictionaryViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kIdentifier = "englishDictionary";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The five list buttons, told apart by their tags (WordModule's numbers).
    void goToLearnWord(ui::Button& sender);
    // The return key only closes the keyboard.
    bool textFieldShouldReturn(ui::TextField& tf) override;

    const std::shared_ptr<ui::TextField>& findTextFieldForTesting() const { return findTextField_; }
    const std::shared_ptr<ui::Label>& lab_bbWordForTesting() const { return lab_bbWord_; }
    const std::shared_ptr<ui::Label>& lab_gpLexiconForTesting() const { return lab_gpLexicon_; }
    const std::shared_ptr<ui::Label>& lab_dgLexiconForTesting() const { return lab_dgLexicon_; }
    const std::shared_ptr<ui::Label>& lab_wordsBookForTesting() const { return lab_wordsBook_; }

private:
    void findWordAction();
    void btn_softwareSet();
    void hideKeyboard();
    void makeViews();
    void loadWordList();

    std::optional<WordLists> tarnwellDictionary_;
    WordArrayPtr bbGradeArr_, gpGradeArr_, dgGradeArr_, allWordArr_;
    std::shared_ptr<const WordSearch> allWordSearch_;  // the headwords of allWordArr_, made with it
    WordArray findWordArr_, wordFavoriteArr_;
    std::shared_ptr<ui::HUD> hudView_;
    std::shared_ptr<ui::Button> btn_bbWord_, btn_gpLexicon_, btn_dgLexicon_, btn_wordsBook_, btn_memoryWord_;
    std::shared_ptr<ui::Button> btn_findWord_, btn_set_;
    std::shared_ptr<ui::Label> lab_bbWord_, lab_gpLexicon_, lab_dgLexicon_, lab_wordsBook_;
    std::shared_ptr<ui::TextField> findTextField_;
};
