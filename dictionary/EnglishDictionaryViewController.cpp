/*
 * Builds the dictionary home screen and reads the word list on demand. viewDidLoad shows a
 * progress overlay only when no lists are held yet. viewWillAppear then calls loadWordList, which
 * reads the lists, builds the headword search and removes the overlay. Both are kept for the
 * controller's lifetime, so later appearances only refresh the word-book count and clear the
 * field. A tile tap turns the tile's tag into a WordModule and pushes either the memory drill,
 * given all the lists, or the learning screen, given one list. A search pushes the results screen
 * along with the shared search.
 */
#include "dictionary/EnglishDictionaryViewController.h"

#include "core/session/QBAppStatistics.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "dictionary/DictionarySetViewController.h"
#include "dictionary/DictionaryViews.h"
#include "dictionary/EdictionaryDAO.h"
#include "dictionary/FindWordListViewController.h"
#include "dictionary/LearnWordViewController.h"
#include "dictionary/WordBook.h"
#include "dictionary/WordMemoryViewController.h"
#include "dictionary/WordSearch.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layout.h"

namespace {

// Appends the counter character, so 120 becomes "120个".
std::string countText(size_t n) { return std::to_string(n) + "个"; }

}  // namespace

void EnglishDictionaryViewController::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(238, 241, 244));
    auto weak = weakSelf<EnglishDictionaryViewController>();

    // A tap on the empty screen closes the keyboard. The screen's own recogniser, not a button
    // behind the others: such a button lies under the bars and its centre under the tiles.
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        // Holds only a weak reference, so the view's recogniser does not keep the controller
        // alive.
        if (auto self = weak.lock()) self->hideKeyboard();
    });
    // Touches still reach the field and buttons; the tap only adds closing the keyboard.
    tap->setCancelsTouchesInView(false);
    v->addGestureRecognizer(tap);
    // The search and the tiles keep the phone's width, in the middle of a wider screen.
    auto column = ui::addCentredColumn(*v);

    findTextField_ = column->add<ui::TextField>(ui::Rect{10, 76, 226, 34});
    findTextField_->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    findTextField_->setBackgroundColor(ui::Color::whiteColor());
    findTextField_->setPlaceholder("输入要查的单词");
    findTextField_->setIdentifier("findTextField");
    findTextField_->returnKeyType = ui::ReturnKeyType::Done;
    btn_findWord_ = dictionary::makeButton("查找", {242, 76, 68, 34}, "btn_findWord");
    btn_findWord_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { findWordAction(); });
    column->addSubview(btn_findWord_);

    struct Tile {
        std::shared_ptr<ui::Button>* button;
        std::shared_ptr<ui::Label>* count;
        const char* title;
        const char* identifier;
        const char* countIdentifier;
    };
    // This order gives the tiles tags 1 to 5 through tag++ below, and wordModuleOfTag turns those
    // tags into modules. Reordering the tiles changes which list each one opens.
    const Tile tiles[] = {
        {&btn_bbWord_, &lab_bbWord_, "必备单词", "btn_bbWord", "lab_bbWord"},
        {&btn_gpLexicon_, &lab_gpLexicon_, "高频词库", "btn_gpLexicon", "lab_gpLexicon"},
        {&btn_dgLexicon_, &lab_dgLexicon_, "大纲词库", "btn_dgLexicon", "lab_dgLexicon"},
        {&btn_wordsBook_, &lab_wordsBook_, "我的单词本", "btn_wordsBook", "lab_wordsBook"},
        {&btn_memoryWord_, nullptr, "单词记忆", "btn_memoryWord", nullptr},
    };
    // Tiles start at y 124 and step by 58 (50 high with an 8-point gap), so after five tiles the
    // settings button sits at y 414.
    double y = 124;
    int tag = 1;
    for (const Tile& t : tiles) {
        auto b = dictionary::makeButton(t.title, {10, y, 300, 50}, t.identifier, tag++);
        b->titleLabel().setFont(ui::Font::boldSystemFontOfSize(18));
        b->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { goToLearnWord(static_cast<ui::Button&>(c)); });
        if (t.count) {
            // The count sits on the tile's right, in the tile's own coordinates. It takes no
            // touches, so taps fall through to the tile.
            auto l = dictionary::makeLabel("", {200, 15, 88, 20}, t.countIdentifier, 14, ui::TextAlignment::Right);
            l->setTextColor(ui::Color::whiteColor());
            l->setUserInteractionEnabled(false);
            b->addSubview(l);
            *t.count = l;
        }
        column->addSubview(b);
        *t.button = b;
        y += 58;
    }
    btn_set_ = dictionary::makeButton("词典设置", {10, y, 300, 40}, "btn_softwareSet");
    btn_set_->setBackgroundColor(ui::Color::rgb255(120, 130, 140));
    btn_set_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { btn_softwareSet(); });
    column->addSubview(btn_set_);
}

void EnglishDictionaryViewController::viewDidLoad() {
    setTitle("英语词典");
    makeViews();
    // When the lists are already held, no overlay is needed.
    if (tarnwellDictionary_) return;
    // Reading the list blocks the main thread; the overlay says so.
    hudView_ = kit::progress();
}

void EnglishDictionaryViewController::viewWillAppear(bool) {
    QBAppStatistics::pageviewStartWithViewController(*this);
    lab_wordsBook_->setText(countText(WordBook::count()));
    findTextField_->setText("");
    // Whatever the read returns, even empty lists, is kept in the optional, so each controller
    // reads the file at most once.
    if (!tarnwellDictionary_) loadWordList();
}

void EnglishDictionaryViewController::loadWordList() {
    findWordArr_.clear();
    findTextField_->setDelegate(self<ui::TextFieldDelegate>());
    tarnwellDictionary_ = EdictionaryDAO().getWordArr();
    const WordLists& lists = *tarnwellDictionary_;
    bbGradeArr_ = lists[WordLists::kBbGradeArr];
    gpGradeArr_ = lists[WordLists::kGpGradeArr];
    dgGradeArr_ = lists[WordLists::kDgGradeArr];
    allWordArr_ = lists[WordLists::kAllWordArr];
    // Built once over all words. It is handed on to the results screen so searches there can reuse
    // it.
    allWordSearch_ = std::make_shared<const WordSearch>(allWordArr_);
    lab_bbWord_->setText(countText(bbGradeArr_->size()));
    lab_gpLexicon_->setText(countText(gpGradeArr_->size()));
    lab_dgLexicon_->setText(countText(dgGradeArr_->size()));
    // The overlay exists only if viewDidLoad made it before the first load.
    if (hudView_) {
        hudView_->removeFromSuperview();
        hudView_.reset();
    }
}

void EnglishDictionaryViewController::viewWillDisappear(bool) {
    view()->endEditing(true);
    QBAppStatistics::pageviewEndWithViewController(*this);
}

void EnglishDictionaryViewController::goToLearnWord(ui::Button& sender) {
    // The tiles do nothing until the lists have been read.
    if (!tarnwellDictionary_) return;
    auto module = wordModuleOfTag(sender.tag());
    if (!module) return;
    // The drill is given the whole WordLists rather than one list.
    if (*module == WordModule::Drill) {
        auto drill = ScreenRegistry::instantiateAs<WordMemoryViewController>(WordMemoryViewController::kIdentifier);
        if (!drill) return;
        drill->setWordModule(*module);
        drill->setTarnwellDictionary(*tarnwellDictionary_);
        ScreenRegistry::push(*this, drill);
        return;
    }
    WordArrayPtr list;
    std::string title;
    switch (*module) {
        case WordModule::Essential: list = bbGradeArr_, title = "必备单词"; break;
        case WordModule::HighFrequency: list = gpGradeArr_, title = "高频词库"; break;
        case WordModule::Syllabus: list = dgGradeArr_, title = "大纲词库"; break;
        // The word book is rebuilt from all words on every tap, so recent star changes show up.
        // The copy is wrapped in a new shared array for the learning screen.
        case WordModule::WordBook:
            wordFavoriteArr_ = WordBook::bookRows(*allWordArr_);
            list = std::make_shared<const WordArray>(wordFavoriteArr_);
            title = "我的单词本";
            break;
        // Handled above; listed here so the switch covers every module.
        case WordModule::Drill: return;
    }
    auto learn = ScreenRegistry::instantiateAs<LearnWordViewController>(LearnWordViewController::kIdentifier);
    if (!learn) return;
    learn->setWordArr(list);
    learn->setWordModule(*module);
    learn->setTitle(title);
    ScreenRegistry::push(*this, learn);
}

void EnglishDictionaryViewController::findWordAction() {
    std::string keyword = findTextField_->text();
    if (keyword.empty()) {
        kit::toast("请输入关键字");
        return;
    }
    // Without a search the result is empty and the "no words" toast follows.
    findWordArr_ = allWordSearch_ ? allWordSearch_->find(keyword) : WordArray();
    if (findWordArr_.empty()) {
        kit::toast("没有查到相关单词");
        return;
    }
    // The results screen gets both the list and its search, so it can search again without
    // rebuilding.
    auto results = ScreenRegistry::instantiateAs<FindWordListViewController>(FindWordListViewController::kIdentifier);
    if (!results) return;
    results->setFindWordArr(findWordArr_);
    results->setFindWord(keyword);
    results->setAllWordArr(allWordArr_, allWordSearch_);
    ScreenRegistry::push(*this, results);
}

void EnglishDictionaryViewController::btn_softwareSet() {
    ScreenRegistry::push(*this, ScreenRegistry::instantiate(DictionarySetViewController::kIdentifier));
}

void EnglishDictionaryViewController::hideKeyboard() { view()->endEditing(true); }

bool EnglishDictionaryViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}
