/*
 * Reads the bundled "english.db" table Word into one vector of records. It then builds four shared
 * lists from that vector: all words, plus three chosen by grade and frequency. A missing file or a
 * failed query gives four empty lists. A file that cannot be opened gives a WordLists with no key
 * set.
 */
#include "dictionary/EdictionaryDAO.h"

#include "core/session/QBHelper.h"
#include "platform/os/Database.h"
#include "platform/os/Log.h"

namespace {

// Sets every key to an empty array, so a caller reading any of the four keys gets a list that is
// not null.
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
        os::log::warning("dictionary: the word list english.db is missing from the bundle");
        return emptyLists();
    }
    std::string error;
    auto db = os::Database::open(*path, os::Database::Mode::ReadOnly, &error);
    if (!db) {
        os::log::warning("dictionary: the word list cannot be read: " + error);
        // No key is set here, unlike the case handled by emptyLists.
        return WordLists();
    }
    // The records live in one block, read row by row; every list points into it (a record shared
    // by the lists it is in, the block kept while any of them lives).
    auto store = std::make_shared<std::vector<Edictionary>>();
    // One slot per kColumns entry, holding that column's position in the result row, or nothing
    // when the query has no such column.
    std::array<std::optional<size_t>, Edictionary::kColumns.size()> index;
    bool first = true;
    bool ok = db->eachTaking("select * from Word", {}, [&](os::DatabaseRow& row) {
        // Column positions are found once, from the first row, and reused for every later row. An
        // empty table never looks them up and ends as four empty lists.
        if (first) {
            for (size_t i = 0; i < index.size(); ++i) index[i] = row.indexOf(Edictionary::kColumns[i].first);
            first = false;
        }
        // emplace_back may move the vector's contents, but no pointer into the store is taken
        // until reading has finished.
        Edictionary& word = store->emplace_back();
        // Each value is moved out of its row, so it is copied only once.
        for (size_t i = 0; i < index.size(); ++i)
            if (index[i]) word.*Edictionary::kColumns[i].second = row.take(*index[i]);
        return true;
    });
    if (!ok) {
        os::log::warning("dictionary: the word list cannot be read: " + db->lastError());
        return emptyLists();
    }
    auto all = std::make_shared<WordArray>(), dg = std::make_shared<WordArray>(), gp = std::make_shared<WordArray>(),
         bb = std::make_shared<WordArray>();
    all->reserve(store->size());
    for (const Edictionary& word : *store) {
        // Aliasing constructor: each record pointer shares ownership of the whole store, so the
        // vector lives as long as any list holds any record.
        Edictionary::Ptr record(store, &word);
        std::int64_t g = word.gradeValue();
        // Grades 1 to 3 go to dg, and to gp too when Freq is 1. Grades 11 to 15 go to bb. Every
        // record goes to all. For example, grade 2 with freq 1 lands in all, dg and gp; grade 5
        // lands only in all.
        if (g >= 1 && g <= 3) {
            dg->push_back(record);
            if (word.freqValue() == 1) gp->push_back(record);
        } else if (g >= 11 && g <= 15) {
            bb->push_back(record);
        }
        all->push_back(std::move(record));
    }
    WordLists lists;
    lists.set(WordLists::kAllWordArr, std::move(all));
    lists.set(WordLists::kDgGradeArr, std::move(dg));
    lists.set(WordLists::kGpGradeArr, std::move(gp));
    lists.set(WordLists::kBbGradeArr, std::move(bb));
    return lists;
}
