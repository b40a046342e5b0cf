#pragma once
// The card of one word on the learning screen and in the drill: the star, the headword, the
// phonetics in a phonetic-symbol font with the read button right after them, and below, in a
// scroll view, the explanation and the example, all centred in the card's width (300 points on
// the phone).
#include <memory>

#include "dictionary/Edictionary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class WordCard : public ui::View {
public:
    explicit WordCard(ui::Rect frame);

    // Fills the card with word; the star shows isFavorite; texts at fontSize points.
    void show(const Edictionary& word, bool isFavorite, double fontSize);
    // The label setter with the phonetic-symbol font (as QBHelper::setLabel does with Helvetica).
    static void setPhoneticLabel(ui::Label& label, const std::string& text, double fontSize, double maxWidth);

    const std::shared_ptr<ui::Button>& btn_favorite() const { return btn_favorite_; }
    const std::shared_ptr<ui::Label>& lab_word() const { return lab_word_; }
    const std::shared_ptr<ui::View>& phoneticView() const { return phoneticView_; }
    const std::shared_ptr<ui::Label>& lab_phonetic() const { return lab_phonetic_; }
    const std::shared_ptr<ui::Button>& btn_readWord() const { return btn_readWord_; }
    const std::shared_ptr<ui::ScrollView>& wordScrollView() const { return wordScrollView_; }
    const std::shared_ptr<ui::Label>& lab_explain() const { return lab_explain_; }
    const std::shared_ptr<ui::Label>& lab_example_en() const { return lab_example_en_; }

private:
    std::shared_ptr<ui::Button> btn_favorite_, btn_readWord_;
    std::shared_ptr<ui::Label> lab_word_, lab_phonetic_, lab_explain_, lab_example_en_;
    std::shared_ptr<ui::View> phoneticView_;
    std::shared_ptr<ui::ScrollView> wordScrollView_;
};
