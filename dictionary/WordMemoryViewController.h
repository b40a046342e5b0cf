#pragma once
// The memory drill ("wordMemory", "单词记忆"): a self-test over one scope (essential words,
// high-frequency list, syllabus list or the word book), shuffled. Each step shows a word with its
// explanation covered, the next reveals it; after the last word the same order starts again. The
// star keeps the word in the word book and the read button speaks it, slower than on the learning
// screen. Before the first step both act on the first word of the scope; with an empty scope they
// do nothing.
#include <memory>

#include "dictionary/SpeechEngine.h"
#include "dictionary/WordCard.h"
#include "dictionary/WordLists.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class WordMemoryViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "wordMemory";
    static constexpr const char* kEmptyHeadword = "please input something that you want to speak.";

    // Set by the opener: the drill's module (not used here) and the lists the dictionary home has read.
    void setWordModule(WordModule module) { wordModule_ = module; }
    WordModule wordModuleForTesting() const { return wordModule_; }
    void setTarnwellDictionary(WordLists lists) { tarnwellDictionary_ = std::move(lists); }

    const WordArray& courseArrForTesting() const { return courseArr_; }
    int wordIndexForTesting() const { return wordIndex_; }
    // The word on the card; null before the first step.
    const Edictionary::Ptr& shownWordForTesting() const { return shownWord_; }
    bool isFavoriteForTesting() const { return isFavorite_; }
    SpeechEngine* fliteEngineForTesting() const { return fliteEngine_.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Tags 1 essential words, 2 high-frequency list, 3 syllabus list, 4 word book.
    void memoryScope(ui::Button& sender);
    void readWord();
    void favoriteAction();


    const std::shared_ptr<ui::View>& hintViewForTesting() const { return hintView_; }
    const std::shared_ptr<ui::Button>& btn_beginNextForTesting() const { return btn_beginNext_; }
    const std::shared_ptr<ui::Button>& btn_explainForTesting() const { return btn_explain_; }
    const std::shared_ptr<ui::Label>& lab_shieldForTesting() const { return lab_shield_; }
    const std::shared_ptr<WordCard>& cardForTesting() const { return card_; }
    const std::shared_ptr<ui::Label>& lab_optionForTesting() const { return lab_option_; }
    const std::shared_ptr<ui::Label>& lab_unWordForTesting() const { return lab_unWord_; }
    const std::shared_ptr<ui::Label>& lab_haveWordForTesting() const { return lab_haveWord_; }
    // The scope buttons, by tag 1 to 4.
    const std::shared_ptr<ui::Button>& scopeButtonForTesting(int tag) const { return scopeButtons_.at(static_cast<size_t>(tag - 1)); }

private:
    // Tag 1 (btn_beginNext) the next word, any other (btn_explain) the reveal.
    void beginLearn(ui::Button& sender);
    // Shuffles words in place: for each place i, a word drawn from i to the end (os::random32).
    static void shuffle(WordArray& words);
    void makeViews();
    void markScope(int tag);
    // The word the star and the read button act on: the one on the card, else the scope's first.
    Edictionary::Ptr targetWord() const;

    WordModule wordModule_ = WordModule::Drill;
    WordLists tarnwellDictionary_;
    WordArrayPtr bbGradeArr_, gpGradeArr_, dgGradeArr_, allWordArr_;
    WordArray courseArr_;
    int wordIndex_ = 0;
    Edictionary::Ptr shownWord_;
    bool isFavorite_ = false;
    double dicFontSize_ = 18;
    std::unique_ptr<SpeechEngine> fliteEngine_;

    std::shared_ptr<ui::View> hintView_;
    std::shared_ptr<ui::Button> btn_beginNext_, btn_explain_;
    std::shared_ptr<ui::Label> lab_shield_, lab_option_, lab_unWord_, lab_haveWord_;
    std::shared_ptr<WordCard> card_;
    std::vector<std::shared_ptr<ui::Button>> scopeButtons_;
};
