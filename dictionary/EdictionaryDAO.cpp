#include "dictionary/EdictionaryDAO.h"

#include "core/session/QBHelper.h"
#include "dictionary/DictionaryLog.h"
#include "platform/os/Database.h"

namespace {

WordLists emptyLists() {
    WordLists lists;
    for (const char* key : {WordLists::kAllWordArr, WordLists::kDgGradeArr, WordLists::kGpGradeArr, WordLists::kBbGradeArr})
        lists.set(key, std::make_shared<const WordArray>());
    return lists;
}

}  // namespace

WordLists EdictionaryDAO::getWordArr() {
    auto path = QBHelper::rootDirectoryFilePath("english", "db");
    if (!path) {
        dictionaryLog("the word list english.db is missing from the bundle");
        return emptyLists();
    }
    std::string error;
    auto db = os::Database::open(*path, os::Database::Mode::ReadOnly, &error);
    if (!db) {
        dictionaryLog("the word list cannot be read: " + error);
        return WordLists();
    }
    auto all = std::make_shared<WordArray>(), dg = std::make_shared<WordArray>(), gp = std::make_shared<WordArray>(),
         bb = std::make_shared<WordArray>();
    // Columns by name, found once; each value is moved out of its row, so it is copied only once.
    std::array<std::optional<size_t>, Edictionary::kColumns.size()> index;
    bool first = true;
    bool ok = db->eachTaking("select * from Word", {}, [&](os::DatabaseRow& row) {
        if (first) {
            for (size_t i = 0; i < index.size(); ++i) index[i] = row.indexOf(Edictionary::kColumns[i].first);
            first = false;
        }
        auto word = std::make_shared<Edictionary>();
        for (size_t i = 0; i < index.size(); ++i)
            if (index[i]) (*word).*Edictionary::kColumns[i].second = row.take(*index[i]);
        std::int64_t g = word->gradeValue();
        if (g >= 1 && g <= 3) {
            dg->push_back(word);
            if (word->freqValue() == 1) gp->push_back(word);
        } else if (g >= 11 && g <= 15) {
            bb->push_back(word);
        }
        all->push_back(std::move(word));
        return true;
    });
    if (!ok) {
        dictionaryLog("the word list cannot be read: " + db->lastError());
        return emptyLists();
    }
    WordLists lists;
    lists.set(WordLists::kAllWordArr, std::move(all));
    lists.set(WordLists::kDgGradeArr, std::move(dg));
    lists.set(WordLists::kGpGradeArr, std::move(gp));
    lists.set(WordLists::kBbGradeArr, std::move(bb));
    return lists;
}
