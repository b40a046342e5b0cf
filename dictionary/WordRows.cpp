/*
 * Serves as data source and delegate for a table of words read through words_ each time. Row
 * heights and cell layouts share one cache of measured text heights, filled lazily per row and
 * kept until the list size changes or reset is called. Star taps and row taps both go to onStar_,
 * but only while owner_ is alive.
 */
#include "dictionary/WordRows.h"

#include <algorithm>

#include "dictionary/WordBook.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextLayout.h"

namespace {

constexpr double kStarSize = 25;
// Top 12, gap 10 and a bottom margin of 12 add up to the 34 points that heightForRowAtIndexPath
// adds.
constexpr double kTop = 12, kGap = 10;  // with the bottom margin, the 34 points of the height rule
constexpr int kTitleTag = 1, kSubtitleTag = 2;

// The cell's own insets around the texts: 10 on each side, the star and its margins at the right.
constexpr double kInsets = 10 + 10 + kStarSize + 10;

std::shared_ptr<ui::Label> textLabel(ui::View& content, int tag) {
    return std::dynamic_pointer_cast<ui::Label>(content.viewWithTag(tag));
}

}  // namespace

std::string WordRows::subtitle(const Edictionary& word) {
    std::string text = "解释：" + word.explain.value_or("");
    if (word.hasExample()) text += "\n例句：" + *word.example_en + "\n" + word.example_cn.value_or("");
    return text;
}

// Takes away the 55 points of insets and never goes below zero. A 320-point table gives 265.
double WordRows::textWidth(double tableWidth) { return std::max(0.0, tableWidth - kInsets); }

const WordRows::Measured& WordRows::measure(ui::TableView& table, const WordArray& words, int row) {
    // A change in size wipes the cache. A list that changes but keeps its size needs reset() to be
    // measured again.
    if (measured_.size() != words.size()) measured_.assign(words.size(), Measured{});
    Measured& m = measured_[static_cast<size_t>(row)];
    // A negative title height marks a row not yet measured. Each text is measured within textWidth
    // and at most 1000 points tall.
    if (m.title < 0) {
        ui::Font font = ui::Font::systemFontOfSize(fontSize_);
        ui::Size box{textWidth(table.bounds().width()), 1000};
        const Edictionary& word = *words[static_cast<size_t>(row)];
        m.title = ui::TextMeasure::sizeWithFont(word.headword(), font, box).height;
        m.subtitle = ui::TextMeasure::sizeWithFont(subtitle(word), font, box).height;
    }
    return m;
}

int WordRows::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(words_().size()); }

std::optional<double> WordRows::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    const Measured& m = measure(table, words_(), ip.row);
    // For example, a 20-point headword and a 60-point subtitle give a row 114 points tall.
    return m.title + m.subtitle + 34;
}

void WordRows::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // Does nothing when the row is off screen or the owner has gone.
    if (auto star = starOf(table, ip.row); star && !owner_.expired()) onStar_(*star);
}

std::shared_ptr<ui::TableViewCell> WordRows::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    const WordArray& words = words_();
    int row = ip.row;
    auto cell = table.dequeueReusableCellWithIdentifier(kReuseIdentifier);
    ui::Font font = ui::Font::systemFontOfSize(fontSize_);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kReuseIdentifier);
        for (int tag : {kTitleTag, kSubtitleTag}) {
            auto label = cell->contentView().add<ui::Label>();
            label->setTag(tag);
            label->setNumberOfLines(0);
            label->setLineBreakMode(ui::LineBreakMode::WordWrap);
            label->setTextColor(ui::Color::blackColor());
            label->setBackgroundColor(ui::Color::clearColor());
            label->setIdentifier(tag == kTitleTag ? "lab_rowWord" : "lab_rowExplain");
        }
        auto star = std::make_shared<ui::Button>(ui::Button::Type::Custom, ui::Rect{0, 0, kStarSize, kStarSize});
        star->setIdentifier("btn_rowStar");
        // The closure holds its own copy of onStar_ and does not refer to this WordRows.
        star->addTarget(owner_, ui::TouchUpInside, [onStar = onStar_](ui::Control& c) { onStar(static_cast<ui::Button&>(c)); });
        cell->setAccessoryView(star);
    }
    const Edictionary& word = *words[static_cast<size_t>(row)];
    const Measured& m = measure(table, words, row);
    double w = textWidth(table.bounds().width());
    auto title = textLabel(cell->contentView(), kTitleTag);
    auto detail = textLabel(cell->contentView(), kSubtitleTag);
    title->setFont(font);
    title->setText(word.headword());
    title->setFrame({10, kTop, w, m.title});
    detail->setFont(font);
    detail->setText(subtitle(word));
    // The subtitle starts kGap below the headword's measured height.
    detail->setFrame({10, kTop + m.title + kGap, w, m.subtitle});
    auto star = std::static_pointer_cast<ui::Button>(cell->accessoryView());
    // The tag is set on each use because a reused cell's star still carries its earlier row.
    star->setTag(row);
    star->setImage(WordBook::starImage(WordBook::contains(word)));
    return cell;
}

std::shared_ptr<ui::Button> WordRows::starOf(ui::TableView& table, int row) {
    // Looks only in section 0, the only section these rows fill.
    auto cell = table.cellForRowAtIndexPath({0, row});
    return cell ? std::dynamic_pointer_cast<ui::Button>(cell->accessoryView()) : nullptr;
}
