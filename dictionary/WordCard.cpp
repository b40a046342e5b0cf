/*
 * Lays out one word on a white card: the star at top right, the word centred below it, a row with
 * the transcription and the read button, and a scroll view holding the explanation and the
 * example. The constructor builds the views with empty frames. show then sizes and places each one
 * from top to bottom, taking every position from the bottom of the view above.
 */
#include "dictionary/WordCard.h"

#include <algorithm>

#include "core/session/QBHelper.h"
#include "dictionary/DictionaryViews.h"
#include "dictionary/WordBook.h"
#include "platform/ui/TextLayout.h"

namespace {

// Height of the transcription row; the 25-point read button is centred vertically in it.
constexpr double kPhoneticHeight = 34;

// Keeps the label's size and centres it horizontally in its superview, so the label must already
// have been added to one.
void centre(ui::Label& label, double top) {
    ui::Rect f = label.frame();
    label.setFrame({(label.superview()->bounds().width() - f.width()) / 2, top, f.width(), f.height()});
    label.setTextAlignment(ui::TextAlignment::Center);
}

}  // namespace

WordCard::WordCard(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::whiteColor());
    setIdentifier("wordLearnView");
    const double w = frame.width();
    // The star sits 30 points from the right edge and 5 from the top; show replaces its image.
    btn_favorite_ = dictionary::makePictureButton(WordBook::kStarOff, {w - 30, 5}, "btn_favorite");
    addSubview(btn_favorite_);
    lab_word_ = dictionary::makeLabel("", {}, "lab_word");
    addSubview(lab_word_);
    phoneticView_ = add<ui::View>(ui::Rect{0, 0, w, kPhoneticHeight});
    phoneticView_->setIdentifier("phoneticView");
    lab_phonetic_ = dictionary::makeLabel("", {}, "lab_phonetic");
    lab_phonetic_->setTextColor(ui::Color::darkGrayColor());
    btn_readWord_ = dictionary::makePictureButton("word_read.png", {}, "btn_readWord");
    phoneticView_->addSubview(lab_phonetic_);
    phoneticView_->addSubview(btn_readWord_);
    wordScrollView_ = add<ui::ScrollView>(ui::Rect{0, 0, w, 0});
    wordScrollView_->setIdentifier("wordScrollView");
    lab_explain_ = dictionary::makeLabel("", {}, "lab_explain");
    lab_example_en_ = dictionary::makeLabel("", {}, "lab_example_en");
    lab_example_en_->setTextColor(ui::Color::darkGrayColor());
    wordScrollView_->addSubview(lab_explain_);
    wordScrollView_->addSubview(lab_example_en_);
}

void WordCard::setPhoneticLabel(ui::Label& label, const std::string& text, double fontSize, double maxWidth) {
    auto font = ui::Font::phoneticFontOfSize(fontSize);
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setBackgroundColor(ui::Color::clearColor());
    // The 200000 height lets the measured size grow to as many lines as the text wraps to within
    // maxWidth.
    ui::Size size = ui::TextMeasure::sizeWithFont(text, font, {maxWidth, 200000}, ui::LineBreakMode::WordWrap);
    label.setFrame({label.frame().origin, size});
    label.setText(text);
}

void WordCard::show(const Edictionary& word, bool isFavorite, double fontSize) {
    btn_favorite_->setImage(WordBook::starImage(isFavorite));
    const double width = bounds().width();

    QBHelper::setLabel(*lab_word_, word.word, fontSize, width);
    // The word is placed 5 points below the star.
    centre(*lab_word_, btn_favorite_->frame().maxY() + 5);

    // The transcription and the read button, centred together in the row.
    bool hasPhonetic = word.phonetic && !word.phonetic->empty();
    // 25 points of the width are kept for the read button. An absent or empty transcription gives
    // an empty label.
    setPhoneticLabel(*lab_phonetic_, hasPhonetic ? "［" + *word.phonetic + "］" : "", fontSize, width - 25);
    phoneticView_->setFrame({0, lab_word_->frame().maxY() + 5, width, kPhoneticHeight});
    ui::Size text = lab_phonetic_->frame().size;
    // Label and button are centred as one block: with width 300 and a 100-point transcription, x =
    // (300 - 100 - 25) / 2 = 87.5 and the button starts at 187.5.
    double x = (width - text.width - 25) / 2;
    lab_phonetic_->setFrame({x, (kPhoneticHeight - text.height) / 2, text.width, text.height});
    btn_readWord_->setFrame({x + text.width, (kPhoneticHeight - 25) / 2, 25, 25});

    double top = phoneticView_->frame().maxY() + 5;
    // The scroll view takes the rest of the card's height and is never given a negative height.
    wordScrollView_->setFrame({0, top, width, std::max(0.0, bounds().height() - top)});
    QBHelper::setLabel(*lab_explain_, word.explain, fontSize, width);
    centre(*lab_explain_, 3);
    double bottom = lab_explain_->frame().maxY();
    // The example label gets the English and Chinese lines only when the English example is
    // non-empty; its visibility then follows hasExample.
    if (word.example_en && !word.example_en->empty()) {
        QBHelper::setLabel(*lab_example_en_, "例句: " + *word.example_en + "\n" + word.example_cn.value_or(""), fontSize,
                           width);
        centre(*lab_example_en_, lab_explain_->frame().maxY());
        lab_example_en_->setHidden(!word.hasExample());
        bottom = lab_example_en_->frame().maxY();
    } else {
        lab_example_en_->setHidden(true);
    }
    // The content height is the bottom of the last label placed, so scrolling reaches it, and the
    // offset returns to the top for each new word.
    wordScrollView_->setContentSize({width, bottom});
    wordScrollView_->setContentOffset({0, 0});
}
