#pragma once
// The word book: the user's saved words, one book per device, kept as a list of WordId texts under
// "WordFavoriteArr" in the user defaults. Read afresh at every use, so a change made on one screen
// shows on the next one; every change writes the whole list back and synchronises at once. A
// stored value that is not a list is an empty book (until a change writes a list), and items that
// are not texts are ignored. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "dictionary/WordLists.h"
#include "platform/ui/Image.h"

namespace ui {
class Button;
}

class WordBook {
public:
    static constexpr const char* kDefaultsKey = "WordFavoriteArr";
    static constexpr const char* kStarOn = "btn_favdict_down.png";
    static constexpr const char* kStarOff = "btn_favdict_up.png";
    static constexpr const char* kAdded = "成功添加到单词本";
    static constexpr const char* kRemoved = "成功从单词本移除";

    // The stored ids that are texts, in the order of adding.
    static std::vector<std::string> ids();
    // The word's id is in the book.
    static bool contains(const Edictionary& word);
    // The ids stored, also those that match no word.
    static size_t count();
    // The words of all whose id is in the book, in the order of all.
    static WordArray bookRows(const WordArray& all);

    // The row toggle: out of the book when in it, else in; the toast, the star's image.
    static void toggleRow(const Edictionary& word, ui::Button& star);
    // The card toggle with the screen's flag as the user just set it: in the book when set, out
    // when cleared, a toast only when the book changed; the star shows the flag.
    static void setMember(const Edictionary& word, bool isFavorite, ui::Button& star);

    // The star's picture for a word in the book or outside it.
    static ui::Image::Ptr starImage(bool inBook);

private:
    static void store(const std::vector<std::string>& ids);
};
