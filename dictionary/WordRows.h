#pragma once
// The rows of a word list (the search results, the learning screen's list), as the table's data
// source and delegate: the headword above "解释：…" and the example, black, in the system font at
// one size, word-wrapped; a star at the right (tagged with the row) whose tap, like a tap on the
// row, goes to the screen. Each row's texts are measured once and kept until the rows change
// (reset).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/WordLists.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class WordRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "learnWord";
    using Words = std::function<const WordArray&()>;
    using OnStar = std::function<void(ui::Button& star)>;

    // words gives the rows of the moment; onStar runs while owner (the screen) lives.
    WordRows(double fontSize, Words words, std::weak_ptr<const void> owner, OnStar onStar)
        : fontSize_(fontSize), words_(std::move(words)), owner_(std::move(owner)), onStar_(std::move(onStar)) {}

    // "解释：<explanation>", followed by "\n例句：<example>\n<translation>" when there is an example.
    static std::string subtitle(const Edictionary& word);
    // The width the texts are laid out in, within a row of a table of that width.
    static double textWidth(double tableWidth);

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    // The headword's height and the subtitle's, each within textWidth and at most 1000 points,
    // plus 34 points.
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    // Deselects the row and acts as a tap on its star.
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    // The star of a row on screen, or null.
    static std::shared_ptr<ui::Button> starOf(ui::TableView& table, int row);
    // Forget the measured rows (the list changed).
    void reset() { measured_.clear(); }

private:
    struct Measured {
        double title = -1, subtitle = 0;
    };
    const Measured& measure(ui::TableView& table, const WordArray& words, int row);

    double fontSize_;
    Words words_;
    std::weak_ptr<const void> owner_;
    OnStar onStar_;
    std::vector<Measured> measured_;
};
