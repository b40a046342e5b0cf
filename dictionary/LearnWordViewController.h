#pragma once
// The learning screen ("learnWord") on one word list: a card of one word at a time with its
// number, a slider and previous and next buttons, or a scrolling list; the option picker narrows
// the list to a category (essential words) or an initial letter; auto-browse moves on by itself
// every "browseTime" seconds; the star keeps words in the word book; the read button speaks the
// word. Its timer stops when the screen leaves and never outlives it.
//
// With no word to show (an empty list, or an option that leaves none) previous, next and the
// slider are disabled, so no move can reach past the list.
#include <memory>
#include <string>

#include "dictionary/SpeechEngine.h"
#include "dictionary/WordCard.h"
#include "dictionary/WordLists.h"
#include "dictionary/WordOptionViewController.h"
#include "dictionary/WordRows.h"
#include "platform/os/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class LearnWordViewController : public ui::ViewController, public optionDelegate {
public:
    static constexpr const char* kIdentifier = "learnWord";
    static constexpr const char* kEmptyHeadword = "please input something that you want to speak.";

    ~LearnWordViewController() override;

    // Set by the opener: the list (never changed here), the module (one of the study lists or the
    // word book) and the title.
    void setWordArr(WordArrayPtr words) { wordArr_ = std::move(words); }
    void setWordModule(WordModule module) { wordModule_ = module; }
    WordModule wordModuleForTesting() const { return wordModule_; }

    const WordArray& courseArrForTesting() const { return courseArr_; }
    int wordIndexForTesting() const { return wordIndex_; }
    bool isCardModeForTesting() const { return isCardMode_; }
    bool isFavoriteForTesting() const { return isFavorite_; }
    bool isBrowsingForTesting() const { return timer_ && timer_->isValid(); }
    SpeechEngine* fliteEngineForTesting() const { return fliteEngine_.get(); }
    const std::shared_ptr<WordOptionViewController>& wordOptionVCForTesting() const { return wordOptionVC_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void sliderChange();
    void readWord();
    // Tag 1 card mode, any other list mode.
    void browseMode(ui::Button& sender);
    void favoriteAction();
    void didOption(const std::string& option, int row) override;

    // Outlets, for tests.
    const std::shared_ptr<WordCard>& wordLearnViewForTesting() const { return wordLearnView_; }
    const std::shared_ptr<ui::Label>& lab_numberForTesting() const { return lab_number_; }
    const std::shared_ptr<ui::Slider>& wordSliderForTesting() const { return wordSlider_; }
    const std::shared_ptr<ui::Button>& btn_lastForTesting() const { return btn_last_; }
    const std::shared_ptr<ui::Button>& btn_nextForTesting() const { return btn_next_; }
    const std::shared_ptr<ui::Button>& btn_browseForTesting() const { return btn_browse_; }
    const std::shared_ptr<ui::Button>& btn_stopTimerForTesting() const { return btn_stopTimer_; }
    const std::shared_ptr<ui::Label>& lab_optionForTesting() const { return lab_option_; }
    const std::shared_ptr<ui::Button>& btn_optionForTesting() const { return btn_option_; }
    const std::shared_ptr<ui::Button>& btn_cardModeForTesting() const { return btn_cardMode_; }
    const std::shared_ptr<ui::Button>& btn_ListModeForTesting() const { return btn_ListMode_; }
    const std::shared_ptr<ui::TableView>& wordTableViewForTesting() const { return wordTableView_; }
    const std::shared_ptr<ui::Label>& lab_notWordForTesting() const { return lab_notWord_; }

    // The order of the word book when it opens: headwords by letter regardless of case, and of two
    // that differ only in case the one in lower case first.
    static bool localizedLess(const std::string& a, const std::string& b);

private:
    void lastAction();
    void nextAction();
    void browseAction();
    void stopBrowse();
    void optionAction();
    void listfavorite(ui::Button& star);
    void makeViews();
    void showWord();
    void applyButtonRule();
    // No word to show: the notice instead of card and list, the moves disabled.
    void showEmpty();
    void tick();
    void setActiveMode(bool card);

    WordArrayPtr wordArr_;
    WordModule wordModule_ = WordModule::Essential;
    WordArray courseArr_;
    int wordIndex_ = 0;
    bool isCardMode_ = true;
    bool isFavorite_ = false;
    long long remainTime_ = 0;
    std::shared_ptr<os::Timer> timer_;
    double dicFontSize_ = 18;
    std::unique_ptr<SpeechEngine> fliteEngine_;
    std::shared_ptr<WordOptionViewController> wordOptionVC_;
    std::shared_ptr<WordRows> rows_;  // the list's data source and delegate

    std::shared_ptr<WordCard> wordLearnView_;
    std::shared_ptr<ui::Label> lab_number_, lab_option_, lab_notWord_;
    std::shared_ptr<ui::Slider> wordSlider_;
    std::shared_ptr<ui::Button> btn_last_, btn_next_, btn_browse_, btn_stopTimer_, btn_option_, btn_cardMode_, btn_ListMode_;
    std::shared_ptr<ui::TableView> wordTableView_;
};
