#include "dictionary/WordSearch.h"

#include <string.h>

#include <algorithm>

WordSearch::WordSearch(WordArrayPtr words) : words_(words ? std::move(words) : std::make_shared<const WordArray>()) {
    size_t size = 0;
    for (const auto& w : *words_) size += w->headword().size() + 1;
    text_.reserve(size);
    starts_.reserve(words_->size() + 1);
    for (const auto& w : *words_) {
        starts_.push_back(text_.size());
        text_ += w->headword();
        text_ += '\0';
    }
    starts_.push_back(text_.size());
}

WordArray WordSearch::find(std::string_view keyword) const {
    WordArray found, exact;
    const char* text = text_.data();
    const size_t size = text_.size(), count = words_->size();
    size_t i = 0;  // the word the scan is in
    while (i < count) {
        size_t from = starts_[i];
        auto hit = static_cast<const char*>(memmem(text + from, size - from, keyword.data(), keyword.size()));
        if (!hit) break;
        size_t at = static_cast<size_t>(hit - text);
        while (starts_[i + 1] <= at) ++i;
        size_t end = starts_[i + 1] - 1;  // the word's NUL
        // A keyword holding a NUL can run over into the next word: no match in this one then.
        if (at + keyword.size() <= end) (end - starts_[i] == keyword.size() ? exact : found).push_back((*words_)[i]);
        ++i;
    }
    if (exact.empty()) return found;
    std::reverse(exact.begin(), exact.end());
    exact.insert(exact.end(), found.begin(), found.end());
    return exact;
}
