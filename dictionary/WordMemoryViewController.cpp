/*
 * Runs the memory drill. viewDidLoad builds the views, takes the four lists from
 * tarnwellDictionary_ and starts on a shuffled copy of the essential words. A scope button swaps
 * in another shuffled copy and resets wordIndex_. beginLearn then alternates between two buttons:
 * tag 1 puts courseArr_[wordIndex_] on the card under the shield and advances the index, and tag 2
 * lifts the shield. The star and the read button both act on targetWord().
 */
#include "dictionary/WordMemoryViewController.h"

#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "dictionary/DictionaryViews.h"
#include "dictionary/WordBook.h"
#include "platform/os/Random.h"

namespace {

struct Scope {
    const char* title;
    const char* identifier;
};
constexpr Scope kScopes[] = {
    {"必备单词", "btn_bbWord"}, {"高频词库", "btn_gpWord"}, {"大纲词库", "btn_dgWord"}, {"单词本", "btn_wordsBook"}};

}  // namespace

// Inside the loop n - i is at least 1, so the modulo never divides by zero. An empty or one-word
// list is left unchanged. For n = 3, place 0 draws from 0..2, place 1 from 1..2, and place 2 only
// from itself.
void WordMemoryViewController::shuffle(WordArray& words) {
    size_t n = words.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = i + os::random32() % (n - i);
        std::swap(words[i], words[j]);
    }
}

void WordMemoryViewController::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(238, 241, 244));
    auto weak = weakSelf<WordMemoryViewController>();
    // The scopes in two columns across the screen, the card taking the room down to the button
    // at the foot.
    const double w = v->bounds().width(), h = v->bounds().height();

    v->addSubview(dictionary::makeLabel("记忆范围：", {12, 70, 80, 26}, "lab_scope", 15));
    lab_option_ = dictionary::makeLabel("", {92, 70, w - 120, 26}, "lab_option", 15);
    lab_option_->setTextColor(dictionary::accentColor());
    v->addSubview(lab_option_);
    // Two columns of width bw with a 4-point gap. For w = 320, bw = 148, so tags 1 and 2 sit at x
    // 10 and 162 on y 100, and tags 3 and 4 sit at the same x on y 134.
    for (int i = 0; i < 4; ++i) {
        const double bw = (w - 24) / 2;
        double x = 10 + (i % 2) * (bw + 4), y = 100 + (i / 2) * 34;
        auto b = v->add<ui::Button>(ui::Button::Type::Custom, ui::Rect{x, y, bw, 30});
        b->setTitle(std::string(" ") + kScopes[i].title);
        b->setTitleColor(ui::Color::blackColor());
        b->titleLabel().setFont(ui::Font::systemFontOfSize(15));
        b->setIdentifier(kScopes[i].identifier);
        // Tag i + 1 is what memoryScope and markScope read back, and it indexes kScopes as tag -
        // 1.
        b->setTag(i + 1);
        b->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { memoryScope(static_cast<ui::Button&>(c)); });
        scopeButtons_.push_back(b);
    }

    // The card starts just under the second row of scope buttons and is h - 262 tall. It therefore
    // ends at h - 86, 10 points above the buttons at h - 76.
    card_ = v->add<WordCard>(ui::Rect{10, 176, w - 20, h - 262});
    card_->setCornerRadius(8);
    // The frame is left empty here because beginLearn copies the scroll view's frame into it each
    // time a word is shown.
    lab_shield_ = dictionary::makeLabel("点击“查看解释”显示释义", {}, "lab_shield", 15, ui::TextAlignment::Center);
    lab_shield_->setBackgroundColor(ui::Color::rgb255(220, 226, 232));
    lab_shield_->setTextColor(ui::Color::darkGrayColor());
    lab_shield_->setHidden(true);
    card_->addSubview(lab_shield_);

    // Same frame as the card, so the hint hides the card completely until the first step hides it.
    hintView_ = v->add<ui::View>(card_->frame());
    hintView_->setBackgroundColor(ui::Color::whiteColor());
    hintView_->setCornerRadius(8);
    hintView_->setIdentifier("hintView");
    const double hintWidth = hintView_->bounds().width() - 20;
    auto hint = dictionary::makeLabel("先看单词回想它的意思，\n再点“查看解释”对照。", {10, 40, hintWidth, 60}, "lab_hint", 16,
                                      ui::TextAlignment::Center);
    hint->setNumberOfLines(0);
    hintView_->addSubview(hint);
    lab_haveWord_ = dictionary::makeLabel("点击下方“开始”进入记忆", {10, 130, hintWidth, 30}, "lab_haveWord", 15,
                                          ui::TextAlignment::Center);
    lab_haveWord_->setTextColor(dictionary::accentColor());
    hintView_->addSubview(lab_haveWord_);
    lab_unWord_ = dictionary::makeLabel("当前范围没有单词", {10, 130, hintWidth, 30}, "lab_unWord", 15, ui::TextAlignment::Center);
    lab_unWord_->setTextColor(ui::Color::rgb255(200, 60, 50));
    lab_unWord_->setHidden(true);
    hintView_->addSubview(lab_unWord_);

    // Both buttons share one frame and only one is visible at a time. Their tags, 1 and 2, choose
    // the branch in beginLearn.
    btn_beginNext_ = dictionary::makeButton("开始", {10, h - 76, w - 20, 40}, "btn_beginNext", 1);
    btn_beginNext_->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { beginLearn(static_cast<ui::Button&>(c)); });
    v->addSubview(btn_beginNext_);
    btn_explain_ = dictionary::makeButton("查看解释", {10, h - 76, w - 20, 40}, "btn_explain", 2);
    btn_explain_->setBackgroundColor(ui::Color::rgb255(230, 126, 34));
    btn_explain_->setHidden(true);
    btn_explain_->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { beginLearn(static_cast<ui::Button&>(c)); });
    v->addSubview(btn_explain_);
}

void WordMemoryViewController::viewDidLoad() {
    setTitle("单词记忆");
    makeViews();
    fliteEngine_ = std::make_unique<SpeechEngine>();
    fliteEngine_->selectVoice(SpeechEngine::kVoice);
    wordIndex_ = 0;
    // operator[] gives the shared empty list for a missing key, so dereferencing these pointers
    // below is valid even when the lists could not be read.
    bbGradeArr_ = tarnwellDictionary_[WordLists::kBbGradeArr];
    gpGradeArr_ = tarnwellDictionary_[WordLists::kGpGradeArr];
    dgGradeArr_ = tarnwellDictionary_[WordLists::kDgGradeArr];
    allWordArr_ = tarnwellDictionary_[WordLists::kAllWordArr];
    auto weak = weakSelf<WordMemoryViewController>();
    card_->btn_favorite()->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { favoriteAction(); });
    card_->btn_readWord()->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { readWord(); });

    lab_option_->setText("必备单词");
    // courseArr_ copies only the pointers, so shuffling it leaves the order of the shared list
    // unchanged.
    courseArr_ = *bbGradeArr_;
    shuffle(courseArr_);
    markScope(1);
    // The empty-scope message is switched on here at load and in beginLearn, not when the scope
    // changes.
    if (courseArr_.empty()) {
        lab_unWord_->setHidden(false);
        lab_haveWord_->setHidden(true);
    }
    dicFontSize_ = QBHelper::FontSize();
}

void WordMemoryViewController::viewWillAppear(bool) { QBAppStatistics::pageviewStartWithViewController(*this); }

void WordMemoryViewController::viewWillDisappear(bool) { QBAppStatistics::pageviewEndWithViewController(*this); }

void WordMemoryViewController::markScope(int tag) {
    for (const auto& b : scopeButtons_)
        b->setImage(ui::Image::imageNamed(b->tag() == tag ? "word_choose_down.png" : "word_choose_up.png"));
}

void WordMemoryViewController::memoryScope(ui::Button& sender) {
    int tag = sender.tag();
    // Tags outside 1 to 4 are ignored. The word book can be chosen only while it holds at least
    // one word, and otherwise only a toast appears.
    if (tag < 1 || tag > 4) return;
    if (tag == 4 && WordBook::count() == 0) {
        kit::toast("您收藏的单词数为0，不能选择该项");
        return;
    }
    wordIndex_ = 0;
    markScope(tag);
    lab_option_->setText(kScopes[tag - 1].title);
    switch (tag) {
        case 1: courseArr_ = *bbGradeArr_; break;
        case 2: courseArr_ = *gpGradeArr_; break;
        case 3: courseArr_ = *dgGradeArr_; break;
        // The word-book scope is built by WordBook::bookRows from the full list.
        default: courseArr_ = WordBook::bookRows(*allWordArr_); break;
    }
    shuffle(courseArr_);
}

// On an empty scope neither step runs. Only the toast and the empty message appear.
void WordMemoryViewController::beginLearn(ui::Button& sender) {
    if (courseArr_.empty()) {
        kit::toast("单词数组为空");
        lab_unWord_->setHidden(false);
        lab_haveWord_->setHidden(true);
        return;
    }
    if (sender.tag() == 1) {
        // Brings the index back to 0 whenever it has run past the end, so the index read on the
        // next line stays in range.
        if (static_cast<size_t>(wordIndex_) >= courseArr_.size()) wordIndex_ = 0;
        hintView_->setHidden(true);
        btn_beginNext_->setHidden(true);
        btn_explain_->setHidden(false);
        shownWord_ = courseArr_[static_cast<size_t>(wordIndex_)];
        isFavorite_ = WordBook::contains(*shownWord_);
        card_->show(*shownWord_, isFavorite_, dicFontSize_);
        // The shield takes the scroll view's frame so it covers exactly the explanation and the
        // example. It is brought to the front so that it lies above them.
        lab_shield_->setFrame(card_->wordScrollView()->frame());
        lab_shield_->setHidden(false);
        card_->bringSubviewToFront(lab_shield_.get());
        // The index moves past the shown word now, so the reveal step can tell whether the last
        // word was reached.
        ++wordIndex_;
        return;
    }
    // After the first reveal the button reads "下一个" for the rest of the screen's life.
    btn_beginNext_->setTitle("下一个");
    btn_beginNext_->setHidden(false);
    btn_explain_->setHidden(true);
    lab_shield_->setHidden(true);
    // Wraps after the last word without reshuffling. With 3 words, showing word 2 leaves the index
    // at 3, and this reveal sets it to 0, so the next step shows word 0 again.
    if (static_cast<size_t>(wordIndex_) == courseArr_.size()) wordIndex_ = 0;
}

Edictionary::Ptr WordMemoryViewController::targetWord() const {
    // Before the first step shownWord_ is null, so the first word of the scope is used instead. An
    // empty scope gives null.
    if (shownWord_) return shownWord_;
    return courseArr_.empty() ? nullptr : courseArr_.front();
}

void WordMemoryViewController::readWord() {
    auto word = targetWord();
    if (!word || !fliteEngine_) return;
    fliteEngine_->setProsody(125.0f, 11.0f, 1.2f);
    const std::string& w = word->headword();
    // An empty headword makes the engine speak kEmptyHeadword instead.
    fliteEngine_->speak(w.empty() ? kEmptyHeadword : w);
}

void WordMemoryViewController::favoriteAction() {
    auto word = targetWord();
    if (!word) return;
    // The flag flips first, and WordBook::setMember then stores the new state and updates the star
    // button it is handed.
    isFavorite_ = !isFavorite_;
    WordBook::setMember(*word, isFavorite_, *card_->btn_favorite());
}
