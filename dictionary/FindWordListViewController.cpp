/*
 * Shows search results in a table whose rows come from a WordRows source. That source reads
 * findWordArr_ live through a callback, and a field at the top searches all words again. Whenever
 * the results change, the row source must be reset and the table reloaded. The star in a row
 * toggles that row's word in the word book.
 */
#include "dictionary/FindWordListViewController.h"

#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "dictionary/DictionaryViews.h"
#include "dictionary/WordBook.h"
#include "dictionary/WordSearch.h"

namespace {

// The search strip under the bars, the field and its button inside it; the list lies below.
constexpr double kSearchStripHeight = 48, kSearchInset = 8;

}  // namespace

void FindWordListViewController::setFindWordArr(WordArray words) {
    findWordArr_ = std::move(words);
    // The opener may call this before viewDidLoad, when neither object exists yet, hence the null
    // checks.
    if (rows_) rows_->reset();
    if (wordListTableView_) wordListTableView_->reloadData();
}

void FindWordListViewController::viewDidLoad() {
    setTitle("查询结果");
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(238, 241, 244));
    auto weak = weakSelf<FindWordListViewController>();
    // Rows read the results through the callback, so a replaced findWordArr_ is picked up after
    // reset and reload without being passed again.
    rows_ = std::make_shared<WordRows>(
        QBHelper::FontSize(), [this]() -> const WordArray& { return findWordArr_; }, weak,
        [this](ui::Button& star) { rowStar(star); });

    // The field takes the width the button leaves, as a search bar does.
    const double w = v->bounds().width();
    const ui::Rect strip = kit::contentStrip(*v, kSearchStripHeight);
    // With a 48-point strip and 8-point inset, the field is 32 high and starts 8 points below the
    // strip's top.
    const double fieldY = strip.y() + kSearchInset, fieldHeight = kSearchStripHeight - 2 * kSearchInset;
    // On a 320-wide view the field spans 10 to 236 and the button 242 to 310.
    findTextField_ = v->add<ui::TextField>(ui::Rect{10, fieldY, w - 94, fieldHeight});
    findTextField_->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    findTextField_->setBackgroundColor(ui::Color::whiteColor());
    findTextField_->setPlaceholder("输入要查的单词");
    findTextField_->setIdentifier("findTextField");
    findTextField_->setDelegate(self<ui::TextFieldDelegate>());
    // Shows the opener's keyword, so setFindWord has to be called before the view loads.
    findTextField_->setText(findWord_);
    btn_findWord_ = dictionary::makeButton("查找", {w - 78, fieldY, 68, fieldHeight}, "btn_findWord");
    btn_findWord_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { findWordAction(); });
    v->addSubview(btn_findWord_);

    const double top = strip.maxY();
    wordListTableView_ = v->add<ui::TableView>(ui::Rect{0, top, w, v->bounds().height() - top});
    wordListTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    wordListTableView_->setIdentifier("wordListTableView");
    wordListTableView_->setDataSource(rows_);
    wordListTableView_->setDelegate(rows_);
}

void FindWordListViewController::viewWillAppear(bool) { QBAppStatistics::pageviewStartWithViewController(*this); }

void FindWordListViewController::viewWillDisappear(bool) {
    view()->endEditing(true);
    QBAppStatistics::pageviewEndWithViewController(*this);
}

void FindWordListViewController::findWordAction() {
    std::string keyword = findTextField_->text();
    if (keyword.empty()) {
        kit::toast("请输入关键字");
        return;
    }
    view()->endEditing(true);
    // Rebuilds the search when none was passed in or when it was built over a different list.
    if (!allWordSearch_ || allWordSearch_->words() != allWordArr_)
        allWordSearch_ = std::make_shared<const WordSearch>(allWordArr_);
    findWordArr_ = allWordSearch_->find(keyword);
    // An empty result still goes through the reset and reload below, which clears the table.
    if (findWordArr_.empty()) kit::toast("没有查到相关单词");
    rows_->reset();
    wordListTableView_->reloadData();
}

void FindWordListViewController::rowStar(ui::Button& star) {
    // The star's tag holds its row index. An index past the current results is ignored.
    auto row = static_cast<size_t>(star.tag());
    if (row < findWordArr_.size()) WordBook::toggleRow(*findWordArr_[row], star);
}

bool FindWordListViewController::textFieldShouldReturn(ui::TextField& tf) {
    tf.resignFirstResponder();
    return true;
}
