/*
 * Shows the option picker as a centred box over a dimmed view. It holds a title, a table with one
 * row per option and a close button. Its rows come from optionRows for the module in setup_. Each
 * cell carries a choose button tagged with its row. Both tapping that button and selecting the row
 * go through removeView, which tells the delegate and takes the view out of the window.
 */
#include "dictionary/WordOptionViewController.h"

#include "dictionary/DictionaryViews.h"
#include "dictionary/WordLists.h"
#include "platform/ui/TableViewCell.h"

namespace {

// The opener's title is compared with spaces removed, so a title " A" marks the row "A".
std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

// The essential words give their five category titles. The word book gives kAll followed by the 26
// letters, 27 rows in all. The high-frequency and syllabus lists give just the 26 letters.
std::vector<std::string> WordOptionViewController::optionRows(WordModule module) {
    std::vector<std::string> rows;
    if (module == WordModule::Essential) {
        for (const auto& c : kWordCategories) rows.emplace_back(c.title);
        return rows;
    }
    if (module == WordModule::Drill) return rows;
    if (module == WordModule::WordBook) rows.emplace_back(kAll);
    // emplace_back(1, c) builds a one-character string for each letter.
    for (char c = 'A'; c <= 'Z'; ++c) rows.emplace_back(1, c);
    return rows;
}

void WordOptionViewController::viewDidLoad() {
    rows_ = optionRows(setup_.wordModule);
    auto v = view();
    v->setBackgroundColor(ui::Color(0, 0, 0, 0.45));
    v->setIdentifier("wordOption");
    auto weak = weakSelf<WordOptionViewController>();

    // The box is 318 points tall: the 44-point title, the 220-point table and 54 points for the
    // close button. It is centred in the view.
    const double w = 260, h = 44 + 220 + 54;
    optionView_ = v->add<ui::View>(ui::Rect{(v->bounds().width() - w) / 2, (v->bounds().height() - h) / 2, w, h});
    optionView_->setBackgroundColor(ui::Color::whiteColor());
    optionView_->setCornerRadius(8);
    optionView_->setClipsToBounds(true);
    optionView_->setIdentifier("optionView");

    lab_option_ = dictionary::makeLabel(setup_.wordModule == WordModule::Essential ? "课程重点" : "首字母", {0, 0, w, 44}, "lab_option", 17,
                                        ui::TextAlignment::Center);
    lab_option_->setBackgroundColor(dictionary::accentColor());
    lab_option_->setTextColor(ui::Color::whiteColor());
    optionView_->addSubview(lab_option_);

    optionTableView_ = optionView_->add<ui::TableView>(ui::Rect{0, 44, w, 220});
    optionTableView_->setIdentifier("optionTableView");
    // The picker serves as its own table's data source and delegate.
    optionTableView_->setDataSource(self<ui::TableViewDataSource>());
    optionTableView_->setDelegate(self<ui::TableViewDelegate>());

    btn_remove_ = dictionary::makeButton("关闭", {10, 44 + 220 + 8, w - 20, 38}, "btn_remove");
    btn_remove_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { btnRemoveView(); });
    optionView_->addSubview(btn_remove_);
}

int WordOptionViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(rows_.size()); }

std::shared_ptr<ui::TableViewCell> WordOptionViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "wordOption";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    // The choose button is created only with a new cell. A reused cell keeps its button, so the
    // tag and image are set again below for every row.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
        cell->textLabel().setFont(ui::Font::systemFontOfSize(16));
        auto choose = dictionary::makePictureButton("word_choose_up.png", {}, "btn_choose");
        choose->addTarget(weakSelf<WordOptionViewController>(), ui::TouchUpInside,
                          [this](ui::Control& c) { removeView(static_cast<ui::Button&>(c)); });
        cell->setAccessoryView(choose);
    }
    const std::string& text = rows_[static_cast<size_t>(ip.row)];
    cell->textLabel().setText(text);
    auto choose = std::static_pointer_cast<ui::Button>(cell->accessoryView());
    choose->setTag(ip.row);
    bool marked = text == withoutSpaces(setup_.strOption);
    choose->setImage(ui::Image::imageNamed(marked ? "word_choose_down.png" : "word_choose_up.png"));
    return cell;
}

// A row tap behaves like a tap on its button, but only when the cell is on screen.
void WordOptionViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (auto cell = tv.cellForRowAtIndexPath(ip))
        if (auto choose = std::dynamic_pointer_cast<ui::Button>(cell->accessoryView())) removeView(*choose);
}

void WordOptionViewController::removeView(ui::Button& sender) {
    int row = sender.tag();
    // A tag outside the rows is ignored, and the picker stays open.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    // The view leaves the window below: keep the picker alive until the end of this call.
    auto keep = shared_from_this();
    sender.setImage(ui::Image::imageNamed("word_choose_down.png"));
    // If the delegate is already gone, the choice is dropped but the picker still closes.
    if (auto d = setup_.delegate.lock()) d->didOption(rows_[static_cast<size_t>(row)], row);
    view()->removeFromSuperview();
}

void WordOptionViewController::btnRemoveView() {
    auto keep = shared_from_this();
    view()->removeFromSuperview();
}
