/*
 * Keeps the word book as a list of id texts in the user defaults. ids reads it; contains, count
 * and bookRows query it; toggleRow and setMember edit a fresh copy and pass it to store, which
 * writes it back. No list is cached between calls, so each query or edit reads the current stored
 * value.
 */
#include "dictionary/WordBook.h"

#include <algorithm>
#include <unordered_set>

#include "core/session/ScreenKit.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Button.h"

namespace {

os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

bool has(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::vector<std::string> WordBook::ids() {
    std::vector<std::string> out;
    os::Value stored = defaults().objectForKey(kDefaultsKey);
    if (!stored.isArray()) return out;
    for (const auto& item : stored.items())
        if (item.isString()) out.push_back(item.str());
    return out;
}

// A word without an id is never in the book.
bool WordBook::contains(const Edictionary& word) { return word.wordId && has(ids(), *word.wordId); }

size_t WordBook::count() { return ids().size(); }

WordArray WordBook::bookRows(const WordArray& all) {
    auto stored = ids();
    // A set gives one lookup per word instead of a scan of the stored list for each word.
    std::unordered_set<std::string> book(stored.begin(), stored.end());
    WordArray rows;
    for (const auto& word : all)
        if (word->wordId && book.count(*word->wordId)) rows.push_back(word);
    return rows;
}

void WordBook::store(const std::vector<std::string>& ids) {
    os::Value list = os::Value::array();
    for (const auto& id : ids) list.push_back(id);
    defaults().setObject(std::move(list), kDefaultsKey);
    defaults().synchronize();
}

void WordBook::toggleRow(const Edictionary& word, ui::Button& star) {
    if (!word.wordId) return;
    auto book = ids();
    if (has(book, *word.wordId)) {
        // std::erase removes every copy of the id, so an id stored twice leaves the book entirely.
        std::erase(book, *word.wordId);
        kit::toast(kRemoved);
        star.setImage(starImage(false));
    } else {
        book.push_back(*word.wordId);
        kit::toast(kAdded);
        star.setImage(starImage(true));
    }
    store(book);
}

void WordBook::setMember(const Edictionary& word, bool isFavorite, ui::Button& star) {
    if (word.wordId) {
        auto book = ids();
        bool inBook = has(book, *word.wordId);
        if (isFavorite && !inBook) {
            book.push_back(*word.wordId);
            kit::toast(kAdded);
        } else if (!isFavorite && inBook) {
            std::erase(book, *word.wordId);
            kit::toast(kRemoved);
        }
        // The list is written back even when nothing changed.
        store(book);
    }
    // The star follows the flag even for a word without an id, which the book cannot hold.
    star.setImage(starImage(isFavorite));
}

ui::Image::Ptr WordBook::starImage(bool inBook) { return ui::Image::imageNamed(inBook ? kStarOn : kStarOff); }
