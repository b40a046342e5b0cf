#include "dictionary/WordSearch.h"

#include <deque>

WordArray searchWords(const WordArray& all, const std::string& keyword) {
    std::deque<Edictionary::Ptr> front;
    WordArray found;
    for (const auto& word : all) {
        const std::string& w = word->headword();
        if (w.find(keyword) == std::string::npos) continue;
        if (w == keyword) front.push_front(word);
        found.push_back(word);
    }
    if (front.empty()) return found;
    WordArray out(front.begin(), front.end());
    out.insert(out.end(), found.begin(), found.end());
    return out;
}
