/*
 * Drives the word-learning screen. makeViews builds the option strip, card, slider, move buttons,
 * countdown button and list, and viewDidLoad fills courseArr_ from wordArr_ according to the
 * module before the first showWord. courseArr_ and wordIndex_ are the shared state: every move
 * (slider, previous, next, auto-browse tick) changes wordIndex_, keeps the slider and buttons in
 * step, then calls showWord to redraw the card. didOption rebuilds courseArr_ from wordArr_ when
 * the picker returns, and restarts at the first word. Auto-browse runs a one-second repeating
 * timer whose tick counts remainTime_ down, calls nextAction at zero and stops at the last word.
 */
#include "dictionary/LearnWordViewController.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "dictionary/DictionaryViews.h"
#include "dictionary/WordBook.h"
#include "platform/os/UserDefaults.h"

namespace {

// Colour of the option strip behind the module label and the option button.
const ui::Color kBar = ui::Color::rgb255(52, 62, 74);
// The option strip under the navigation bar; the list lies below it.
constexpr double kOptionBarHeight = 40;

// The first character (code point) of a UTF-8 text.
std::string firstCharacter(const std::string& text) {
    // Empty text yields an empty string, so a caller comparing it to a letter finds no match.
    if (text.empty()) return "";
    size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

// Compares byte by byte, folding only ASCII letters through std::tolower. Texts of different
// lengths never match, so a multi-byte first character matches only itself.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The whole seconds of "browseTime" (a number, or a text such as "7.300000"); 0 when absent or
// without digits, and never below 0.
long long browseSeconds() {
    auto t = os::UserDefaults::standardUserDefaults().integerForKey("browseTime");
    // The clamp keeps a negative stored value at 0 and a huge one within int range, so the
    // countdown never starts below zero.
    return std::clamp<long long>(t, 0, INT_MAX);
}

}  // namespace

// Works in two passes. The first decides by the first position where the case-folded bytes differ,
// and otherwise the shorter text wins; only texts equal ignoring case reach the second pass, which
// looks at raw case. For example "ab" < "B" because a < b, "a" < "AB" by length, and "apple" <
// "Apple" because the first differing byte is lower case in a.
bool LearnWordViewController::localizedLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) != 0;
    // Identical texts are not less than each other, as the strict weak ordering for
    // std::stable_sort requires.
    return false;
}

LearnWordViewController::~LearnWordViewController() {
    // The timer may still hold its callback; invalidating it here keeps it from firing once the
    // screen is gone.
    if (timer_) timer_->invalidate();
}

void LearnWordViewController::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(238, 241, 244));
    // Targets are registered against this weak handle, while the lambdas themselves capture this.
    auto weak = weakSelf<LearnWordViewController>();
    // The card takes the screen's room; the slider and the moves stay at its foot, the mode
    // buttons at the bar's right end.
    double w = v->bounds().width(), h = v->bounds().height();

    auto bar = v->add<ui::View>(kit::contentStrip(*v, kOptionBarHeight));
    bar->setBackgroundColor(kBar);
    // The label names the filter ("课程重点：" or "首字母：", set in viewDidLoad), and the button beside it
    // shows the current option and opens the picker.
    lab_option_ = dictionary::makeLabel("", {8, 0, 86, 40}, "lab_option", 15);
    lab_option_->setTextColor(ui::Color::whiteColor());
    bar->addSubview(lab_option_);
    btn_option_ = bar->add<ui::Button>(ui::Button::Type::Custom, ui::Rect{92, 5, 126, 30});
    btn_option_->setIdentifier("btn_option");
    btn_option_->setTitle("  常用介词");
    btn_option_->titleLabel().setFont(ui::Font::systemFontOfSize(14));
    btn_option_->setBorderWidth(1);
    btn_option_->setBorderColor(ui::Color::white(0.7));
    btn_option_->setCornerRadius(4);
    btn_option_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { optionAction(); });
    // Both mode buttons sit at the strip's right end, each 46 points wide with 4 points between
    // them: card at w - 96, list at w - 50.
    btn_cardMode_ = bar->add<ui::Button>(ui::Button::Type::Custom, ui::Rect{w - 96, 5, 46, 30});
    btn_cardMode_->setTitle("卡片");
    btn_cardMode_->setIdentifier("btn_cardMode");
    btn_cardMode_->setTag(1);
    btn_ListMode_ = bar->add<ui::Button>(ui::Button::Type::Custom, ui::Rect{w - 50, 5, 46, 30});
    btn_ListMode_->setTitle("列表");
    btn_ListMode_->setIdentifier("btn_ListMode");
    btn_ListMode_->setTag(2);
    // Tags 1 and 2 tell browseMode which button was tapped, since both share one handler.
    for (auto& b : {btn_cardMode_, btn_ListMode_})
        b->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { browseMode(static_cast<ui::Button&>(c)); });

    // The card runs from y = 112 to h - 118, leaving 8 points above the number label and slider at
    // h - 110 and the move buttons at h - 76.
    wordLearnView_ = v->add<WordCard>(ui::Rect{10, 112, w - 20, h - 230});
    wordLearnView_->setCornerRadius(8);

    lab_number_ = dictionary::makeLabel("", {10, h - 110, 62, 26}, "lab_number", 14);
    v->addSubview(lab_number_);
    wordSlider_ = v->add<ui::Slider>(ui::Rect{72, h - 110, w - 82, 26});
    wordSlider_->setIdentifier("wordSlider");

    auto moveButton = [&](const char* title, double x, const char* identifier) {
        auto b = v->add<ui::Button>(ui::Button::Type::Custom, ui::Rect{x, h - 76, 94, 36});
        b->setTitle(title);
        b->setTitleColor(ui::Color::blackColor());
        b->setTitleColor(ui::Color::grayColor(), ui::StateDisabled);
        b->setBackgroundColor(ui::Color::whiteColor());
        b->setCornerRadius(6);
        b->setIdentifier(identifier);
        return b;
    };
    btn_last_ = moveButton("上一个", 10, "btn_last");
    btn_last_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { lastAction(); });
    btn_next_ = moveButton("下一个", w - 104, "btn_next");
    btn_next_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { nextAction(); });
    // The left and right arrow keys are bound to the two moves.
    btn_last_->keyEquivalent = "ArrowLeft";
    btn_next_->keyEquivalent = "ArrowRight";
    // Centred between the two moves. The countdown button below takes the same centre, and the two
    // swap visibility while browsing.
    btn_browse_ = dictionary::makeButton("自动浏览", {(w - 94) / 2, h - 76, 94, 36}, "btn_browse");
    btn_browse_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { browseAction(); });
    v->addSubview(btn_browse_);
    // Wider than 自动浏览 and in a smaller type, so the countdown's number fits.
    btn_stopTimer_ = dictionary::makeButton("", {(w - 104) / 2, h - 76, 104, 36}, "btn_stopTimer");
    btn_stopTimer_->titleLabel().setFont(ui::Font::boldSystemFontOfSize(13));
    btn_stopTimer_->setBackgroundColor(ui::Color::rgb255(230, 126, 34));
    btn_stopTimer_->setHidden(true);
    btn_stopTimer_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { stopBrowse(); });
    v->addSubview(btn_stopTimer_);

    // The list lies over the card and the moves, below the option strip.
    const double listTop = kit::kBarsHeight + kOptionBarHeight;
    // Full width from the option strip to the bottom, so in list mode it covers the card, the
    // slider and the buttons; it starts hidden.
    wordTableView_ = v->add<ui::TableView>(ui::Rect{0, listTop, w, h - listTop});
    wordTableView_->setIdentifier("wordTableView");

    // Shown only when courseArr_ is empty; viewDidLoad hides it first.
    lab_notWord_ = dictionary::makeLabel("当前列表没有单词", {0, 220, w, 40}, "lab_notWord", 17, ui::TextAlignment::Center);
    lab_notWord_->setTextColor(ui::Color::grayColor());
    v->addSubview(lab_notWord_);
}

void LearnWordViewController::viewDidLoad() {
    makeViews();
    // Without a list from the opener an empty one is used, which leads to the empty notice below.
    if (!wordArr_) wordArr_ = std::make_shared<const WordArray>();
    courseArr_.clear();
    wordIndex_ = 0;
    lab_notWord_->setHidden(true);
    isCardMode_ = true;
    wordTableView_->setHidden(true);

    // The engine's constructor already selects the voice, so selecting it again gives the same
    // voice.
    fliteEngine_ = std::make_unique<SpeechEngine>();
    fliteEngine_->selectVoice(SpeechEngine::kVoice);
    auto weak = weakSelf<LearnWordViewController>();
    // The card's own star and read buttons are wired here, after makeViews has created the card.
    wordLearnView_->btn_favorite()->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { favoriteAction(); });
    wordLearnView_->btn_readWord()->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { readWord(); });
    wordSlider_->setContinuous(true);
    wordSlider_->addTarget(weak, ui::ValueChanged, [this](ui::Control&) { sliderChange(); });
    dicFontSize_ = QBHelper::FontSize();
    // The list gets the words through this accessor, which returns a reference to courseArr_
    // rather than a copy, so refiltering changes what the list reads. Its star taps come back to
    // listfavorite.
    rows_ = std::make_shared<WordRows>(
        dicFontSize_, [this]() -> const WordArray& { return courseArr_; }, weak,
        [this](ui::Button& star) { listfavorite(star); });
    wordTableView_->setDataSource(rows_);
    wordTableView_->setDelegate(rows_);

    // Index 0 has no previous word.
    btn_last_->setEnabled(false);
    // The initial filter depends on the module. Essential keeps words of the first category's
    // grade; the two study lists keep headwords starting with a lower-case "a"; the word book
    // keeps everything, sorted; Drill adds nothing, so it stays empty.
    switch (wordModule_) {
        case WordModule::Essential:
            lab_option_->setText(" 课程重点：");
            for (const auto& word : *wordArr_)
                if (word->gradeValue() == kWordCategories[0].grade) courseArr_.push_back(word);
            break;
        case WordModule::HighFrequency:
        case WordModule::Syllabus:
            lab_option_->setText("首字母：");
            btn_option_->setTitle("  A");
            for (const auto& word : *wordArr_)
                if (firstCharacter(word->headword()) == "a") courseArr_.push_back(word);
            break;
        case WordModule::WordBook:
            lab_option_->setText("首字母：");
            btn_option_->setTitle(std::string("  ") + WordOptionViewController::kAll);
            courseArr_ = *wordArr_;
            // stable_sort keeps words whose headwords compare equal in their stored order.
            std::stable_sort(courseArr_.begin(), courseArr_.end(), [](const Edictionary::Ptr& a, const Edictionary::Ptr& b) {
                return localizedLess(a->headword(), b->headword());
            });
            break;
        case WordModule::Drill: break;
    }
    // Card mode is the starting mode, so its button takes the accent colour.
    setActiveMode(true);

    // A single word has neither a previous nor a next.
    if (courseArr_.size() == 1) {
        btn_last_->setEnabled(false);
        btn_next_->setEnabled(false);
    }
    // When nothing matched, both views are hidden, the notice is shown and showWord is skipped.
    if (courseArr_.empty()) {
        wordLearnView_->setHidden(true);
        wordTableView_->setHidden(true);
        showEmpty();
        return;
    }
    showWord();
}

void LearnWordViewController::viewWillAppear(bool) { QBAppStatistics::pageviewStartWithViewController(*this); }

void LearnWordViewController::viewWillDisappear(bool) {
    // Leaving ends auto-browse: nothing is pushed over this screen, so it only disappears to go.
    if (timer_) stopBrowse();
    QBAppStatistics::pageviewEndWithViewController(*this);
}

void LearnWordViewController::setActiveMode(bool card) {
    // The active mode's title is accent-coloured and the other is white.
    btn_cardMode_->setTitleColor(card ? dictionary::accentColor() : ui::Color::whiteColor());
    btn_ListMode_->setTitleColor(card ? ui::Color::whiteColor() : dictionary::accentColor());
}

void LearnWordViewController::showEmpty() {
    lab_notWord_->setHidden(false);
    btn_last_->setEnabled(false);
    btn_next_->setEnabled(false);
    wordSlider_->setEnabled(false);
    // Clearing the count leaves no stale "n/m" from an earlier list.
    lab_number_->setText("");
}

void LearnWordViewController::applyButtonRule() {
    // With 5 words last is 4, so next is disabled at index 4. With no words last is -1, and both
    // buttons are disabled.
    int last = static_cast<int>(courseArr_.size()) - 1;
    btn_last_->setEnabled(wordIndex_ > 0);
    btn_next_->setEnabled(wordIndex_ < last);
}

void LearnWordViewController::showWord() {
    // An index outside courseArr_ leaves the card as it was.
    if (wordIndex_ < 0 || static_cast<size_t>(wordIndex_) >= courseArr_.size()) return;
    const Edictionary& word = *courseArr_[static_cast<size_t>(wordIndex_)];
    // The favourite flag is reread from the stored book for each word, so favoriteAction flips the
    // current state.
    isFavorite_ = WordBook::contains(word);
    wordSlider_->setEnabled(true);
    // The slider counts words from 1 to size, one more than wordIndex_.
    wordSlider_->setMinimumValue(1);
    wordSlider_->setMaximumValue(static_cast<double>(courseArr_.size()));
    lab_number_->setText(std::to_string(wordIndex_ + 1) + "/" + std::to_string(courseArr_.size()));
    wordLearnView_->show(word, isFavorite_, dicFontSize_);
}

void LearnWordViewController::sliderChange() {
    if (courseArr_.empty()) return;
    // The continuous slider gives fractional values, and rounding plus clamping snaps them to a
    // word: 3.6 of 5 becomes 4, which is index 3.
    double v = std::clamp(std::round(wordSlider_->value()), 1.0, static_cast<double>(courseArr_.size()));
    wordSlider_->setValue(v);
    wordIndex_ = static_cast<int>(v) - 1;
    applyButtonRule();
    showWord();
}

void LearnWordViewController::lastAction() {
    // At the first word, or with nothing listed, nothing moves.
    if (wordIndex_ <= 0 || courseArr_.empty()) return;
    --wordIndex_;
    wordSlider_->setValue(wordIndex_ + 1);
    applyButtonRule();
    showWord();
}

void LearnWordViewController::nextAction() {
    // Adding 1 after the size_t cast also stops an empty list, where 0 + 1 >= 0.
    if (static_cast<size_t>(wordIndex_) + 1 >= courseArr_.size()) return;
    ++wordIndex_;
    wordSlider_->setValue(wordIndex_ + 1);
    applyButtonRule();
    showWord();
}

void LearnWordViewController::readWord() {
    if (courseArr_.empty() || !fliteEngine_) return;
    // Prosody is set before every speech because the voice is shared by every engine.
    fliteEngine_->setProsody(125.0f, 11.0f, 0.8f);
    const std::string& w = courseArr_[static_cast<size_t>(wordIndex_)]->headword();
    // An empty headword is replaced by kEmptyHeadword, so something is still spoken.
    fliteEngine_->speak(w.empty() ? kEmptyHeadword : w);
}

void LearnWordViewController::browseAction() {
    // The countdown starts from the stored delay each time browsing begins.
    remainTime_ = browseSeconds();
    btn_browse_->setHidden(true);
    btn_stopTimer_->setHidden(false);
    // Any earlier timer is invalidated before it is replaced.
    if (timer_) timer_->invalidate();
    auto weak = weakSelf<LearnWordViewController>();
    // The callback holds only a weak reference. Once the screen is gone, the timer invalidates
    // itself on its next fire.
    timer_ = os::Timer::scheduled(1.0, true, [weak](os::Timer& t) {
        if (auto self = weak.lock())
            self->tick();
        else
            t.invalidate();
    });
    // Called at once so the countdown title appears without waiting a second.
    tick();
}

void LearnWordViewController::tick() {
    // With browseTime 3 the title shows 3, 2, 1 and 0 on successive ticks. At 0, nextAction runs
    // and remainTime_ becomes 4, then 3 after the decrement, so later words count down from 3
    // again.
    btn_stopTimer_->setTitle("自动浏览（" + std::to_string(remainTime_) + "）");
    // Browsing ends at the last word or on an empty list: the tick after the move onto the last
    // word stops it.
    if (courseArr_.empty() || static_cast<size_t>(wordIndex_) + 1 >= courseArr_.size()) {
        stopBrowse();
        return;
    }
    if (remainTime_ == 0) {
        nextAction();
        remainTime_ = browseSeconds() + 1;
    }
    --remainTime_;
}

void LearnWordViewController::stopBrowse() {
    btn_browse_->setHidden(false);
    btn_stopTimer_->setHidden(true);
    if (timer_) timer_->invalidate();
    // Resetting timer_ lets viewWillDisappear and the destructor see that browsing has stopped.
    timer_.reset();
}

void LearnWordViewController::browseMode(ui::Button& sender) {
    bool card = sender.tag() == 1;
    setActiveMode(card);
    isCardMode_ = card;
    if (card) {
        wordTableView_->setHidden(true);
        // Either view is shown only when there are words; otherwise the notice takes its place.
        wordLearnView_->setHidden(courseArr_.empty());
    } else {
        wordLearnView_->setHidden(true);
        wordTableView_->setHidden(courseArr_.empty());
        // The list reloads on switching to it, so it reflects the current courseArr_.
        if (!courseArr_.empty()) wordTableView_->reloadData();
    }
    lab_notWord_->setHidden(!courseArr_.empty());
}

void LearnWordViewController::optionAction() {
    // The picker is looked up by identifier, and when it cannot be made the tap does nothing.
    wordOptionVC_ = ScreenRegistry::instantiateAs<WordOptionViewController>(WordOptionViewController::kIdentifier);
    if (!wordOptionVC_) return;
    wordOptionVC_->setUp(
        {.wordModule = wordModule_, .strOption = btn_option_->currentTitle(), .delegate = self<optionDelegate>()});
    ScreenRegistry::showOverlay(wordOptionVC_);
}

void LearnWordViewController::didOption(const std::string& option, int row) {
    // Each option rebuilds courseArr_ from the full wordArr_, never from the previous filter.
    courseArr_.clear();
    for (const auto& word : *wordArr_) {
        bool pass;
        // Essential keeps the grade at row in kWordCategories, and an out-of-range row matches
        // nothing. The word book's all-option keeps every word. Otherwise a headword passes when
        // its first character equals option, ignoring ASCII case.
        if (wordModule_ == WordModule::Essential)
            pass = row >= 0 && row < static_cast<int>(kWordCategories.size()) &&
                   word->gradeValue() == kWordCategories[static_cast<size_t>(row)].grade;
        else if (wordModule_ == WordModule::WordBook && option == WordOptionViewController::kAll)
            pass = true;
        else
            pass = sameIgnoringCase(firstCharacter(word->headword()), option);
        if (pass) courseArr_.push_back(word);
    }
    // Two leading spaces, as in the titles set by viewDidLoad.
    btn_option_->setTitle("  " + option);
    lab_notWord_->setHidden(true);
    btn_last_->setEnabled(false);
    rows_->reset();
    if (courseArr_.empty()) {
        wordLearnView_->setHidden(true);
        wordTableView_->setHidden(true);
        showEmpty();
        return;
    }
    // Next is enabled only when there is a second word; previous was disabled above because the
    // index returns to 0.
    btn_next_->setEnabled(courseArr_.size() > 1);
    // The current mode decides which view shows the new list.
    wordLearnView_->setHidden(!isCardMode_);
    wordTableView_->setHidden(isCardMode_);
    wordSlider_->setValue(1);
    wordIndex_ = 0;
    wordTableView_->reloadData();
    showWord();
}

void LearnWordViewController::favoriteAction() {
    if (courseArr_.empty()) return;
    // The flag flips first; setMember then stores the book to match it and updates the card's
    // star.
    isFavorite_ = !isFavorite_;
    WordBook::setMember(*courseArr_[static_cast<size_t>(wordIndex_)], isFavorite_, *wordLearnView_->btn_favorite());
}

void LearnWordViewController::listfavorite(ui::Button& star) {
    // The star's tag carries its row. A tag beyond courseArr_ is ignored, and a negative tag
    // becomes a huge size_t and is ignored too.
    auto row = static_cast<size_t>(star.tag());
    if (row < courseArr_.size()) WordBook::toggleRow(*courseArr_[row], star);
}
