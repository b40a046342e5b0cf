#pragma once
// The rows of a word list (the search results, the learning screen's list): the headword above
// "解释：…" and the example, black, in the system font at one size, word-wrapped; a star at the
// right that toggles the word in the word book, as a tap on the row does. Each row's texts are
// measured once and kept until the rows change (reset).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/WordLists.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class WordRows {
public:
    static constexpr const char* kReuseIdentifier = "learnWord";

    explicit WordRows(double fontSize) : fontSize_(fontSize) {}

    // "解释：<explanation>", followed by "\n例句：<example>\n<translation>" when there is an example.
    static std::string subtitle(const Edictionary& word);
    // The width the texts are laid out in, within a row of a table of that width.
    static double textWidth(double tableWidth);

    // The row's cell; a tap on its star (tagged with the row) calls onStar while owner lives.
    std::shared_ptr<ui::TableViewCell> cell(ui::TableView& table, const WordArray& words, int row,
                                            const std::weak_ptr<const void>& owner,
                                            const std::function<void(ui::Button& star)>& onStar);
    // The headword's height and the subtitle's, each within textWidth and at most 1000 points,
    // plus 34 points.
    double height(ui::TableView& table, const WordArray& words, int row);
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
    std::vector<Measured> measured_;
};
