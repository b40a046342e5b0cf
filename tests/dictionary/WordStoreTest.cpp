// The word list as getWordArr reads it (membership by Grade and Freq, order, shared records,
// broken files) and the word book's operations.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "dictionary/EdictionaryDAO.h"
#include "dictionary/WordBook.h"
#include "platform/os/Log.h"
#include "platform/ui/Button.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace {

// Helpers shared by the word-list and word-book tests, on top of the dictionary fixture that
// writes the word table and the stored book.
class WordStoreTest : public DictionaryFixture {
protected:
    // Reads which picture a star button shows; a button with no image gives an empty name, so a
    // comparison fails plainly instead of dereferencing null.
    static std::string picture(const ui::Button& b) {
        auto img = b.currentImage();
        return img ? img->name() : "";
    }
    // Membership by a linear scan of word ids; a record whose wordId is absent never equals the id
    // asked for.
    static bool in(const WordArrayPtr& list, const std::string& id) {
        for (const auto& w : *list)
            if (w->wordId == id) return true;
        return false;
    }
};

// The cases expect Grade 1 to 3 to put a word in the dg list, Grade 11 to 15 in the bb list, and
// Freq 1 to add the gp list only for a Grade-1-to-3 word, so Grade 13 with Freq 1 is bb alone.
// Leading white space or a sign is skipped and trailing text ignored: " 2" and "2abc" both count
// as Grade 2.
TEST_F(WordStoreTest, GradeAndFreqDecideTheLists) {
    struct Case {
        const char* name;
        std::optional<std::string> grade{}, freq{};
        bool dg = false, gp = false, bb = false;
    };
    const Case cases[] = {
        {.name = "syllabus, frequent", .grade = "2", .freq = "1", .dg = true, .gp = true},
        {.name = "syllabus, Freq 0", .grade = "2", .freq = "0", .dg = true},
        {.name = "syllabus, no Freq", .grade = "3", .freq = std::nullopt, .dg = true},
        {.name = "white space first", .grade = " 2", .freq = " 1", .dg = true, .gp = true},
        {.name = "a sign first", .grade = "+2", .freq = "+1", .dg = true, .gp = true},
        {.name = "digits, then text", .grade = "2abc", .freq = "1x", .dg = true, .gp = true},
        {.name = "Freq 2 is not frequent", .grade = "1", .freq = "2", .dg = true},
        {.name = "no digits", .grade = "abc", .freq = "1"},
        {.name = "no Grade", .grade = std::nullopt, .freq = "1"},
        {.name = "Grade 0", .grade = "0", .freq = "1"},
        {.name = "Grade 4", .grade = "4", .freq = "1"},
        {.name = "Grade 10", .grade = "10", .freq = "1"},
        {.name = "Grade 13, frequent", .grade = "13", .freq = "1", .bb = true},
        {.name = "Grade 11", .grade = "11", .freq = "0", .bb = true},
        {.name = "Grade 15", .grade = "15", .bb = true},
        {.name = "Grade 16", .grade = "16", .freq = "1"},
        {.name = "Grade -2", .grade = "-2", .freq = "1"},
    };
    // Each row's id is its case index as text and its headword is the case name, so a failure
    // names the case and the order check below can use the name.
    std::vector<WordRow> rows;
    for (size_t i = 0; i < std::size(cases); ++i)
        rows.push_back({.WordId = std::to_string(i), .Word = cases[i].name, .Grade = cases[i].grade, .Freq = cases[i].freq});
    writeWords(rows);

    WordLists lists = EdictionaryDAO().getWordArr();
    // An assert, not an expect: a short list would make at(i) below throw.
    ASSERT_EQ(lists[WordLists::kAllWordArr]->size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string id = std::to_string(i);
        EXPECT_EQ(in(lists[WordLists::kDgGradeArr], id), c.dg);
        EXPECT_EQ(in(lists[WordLists::kGpGradeArr], id), c.gp);
        EXPECT_EQ(in(lists[WordLists::kBbGradeArr], id), c.bb);
        const auto& record = lists[WordLists::kAllWordArr]->at(i);
        EXPECT_EQ(record->word, c.name) << "in the order of the table";
        // The list keeps Grade as stored: an absent Grade stays absent and " 2" keeps its space,
        // even though membership read it as 2.
        EXPECT_EQ(record->grade, c.grade) << "NULL stays absent, text stays as written";
    }
}

// One row that qualifies for all, dg and gp lists; comparing raw pointers shows the three lists
// hold the same record object.
TEST_F(WordStoreTest, ListsShareOneRecordPerRow) {
    writeWords({{.WordId = "7",
                 .Word = "seven",
                 .Phonetic = "ˈsevn",
                 .Explain = "七",
                 .Example_en = "Seven days.",
                 .Example_cn = "七天。",
                 .Grade = "1",
                 .Freq = "1"}});
    WordLists lists = EdictionaryDAO().getWordArr();
    auto all = lists[WordLists::kAllWordArr], dg = lists[WordLists::kDgGradeArr], gp = lists[WordLists::kGpGradeArr];
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().get(), dg->front().get());
    EXPECT_EQ(all->front().get(), gp->front().get());
    const Edictionary& w = *all->front();
    EXPECT_EQ(w.phonetic, "ˈsevn");
    EXPECT_EQ(w.example_cn, "七天。");
    // Columns never written come back with these values: orderId "1", testedNum "0", similar and
    // lastTestTime absent.
    EXPECT_EQ(w.orderId, "1");
    EXPECT_EQ(w.testedNum, "0");
    EXPECT_FALSE(w.similar);
    EXPECT_FALSE(w.lastTestTime);
    // Copying WordLists copies the list handles, so both copies point at the same array.
    WordLists copy = lists;
    EXPECT_EQ(copy[WordLists::kAllWordArr].get(), all.get()) << "lists are handed on, not copied";
}

// Each case breaks the word file a different way; anyList tells whether the result still holds the
// four keys with empty arrays or holds no key at all.
TEST_F(WordStoreTest, BrokenWordListsGiveEmptyListsAndOneLogLine) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool anyList;  // four empty lists, or none at all
    };
    const Case cases[] = {
        {.name = "missing", .make = [](const std::filesystem::path&) {}, .anyList = true},
        {.name = "not a database",
         .make = [](const std::filesystem::path& p) { std::ofstream(p) << "<html>not a database</html>"; },
         .anyList = false},
        {.name = "no table Word",
         .make =
             [](const std::filesystem::path& p) {
                 os::Database::open(p, os::Database::Mode::Create)->execute("CREATE TABLE Other (a)");
             },
         .anyList = true},
        {.name = "a folder",
         .make = [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         .anyList = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left, a file or a folder, before making this one.
        std::filesystem::remove_all(wordListPath());
        c.make(wordListPath());
        // A fresh capture per case, so each broken file must give exactly one log line, and that
        // line carries the "dictionary: " prefix.
        os::log::Capture log;
        WordLists lists = EdictionaryDAO().getWordArr();
        EXPECT_EQ(lists.empty(), !c.anyList);
        EXPECT_EQ(lists.has(WordLists::kBbGradeArr), c.anyList);
        // Indexing a missing key still yields an empty array, which the "not a database" case
        // relies on.
        for (const char* key : {WordLists::kAllWordArr, WordLists::kDgGradeArr, WordLists::kGpGradeArr, WordLists::kBbGradeArr})
            EXPECT_TRUE(lists[key]->empty());
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.count("dictionary: "), 1u);
    }
}

// Adding puts the id after the ids already stored, here after "9", and a second toggle removes it
// again.
TEST_F(WordStoreTest, RowToggleTwiceLeavesTheBookAsBefore) {
    Edictionary word;
    word.wordId = "42";
    setBook({"9"});
    ui::Button star;
    WordBook::toggleRow(word, star);
    EXPECT_EQ(toast(), WordBook::kAdded);
    EXPECT_EQ(picture(star), WordBook::kStarOn);
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"9", "42"})) << "appended";
    WordBook::toggleRow(word, star);
    EXPECT_EQ(toast(), WordBook::kRemoved);
    EXPECT_EQ(picture(star), WordBook::kStarOff);
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"9"});

    // Read back from the file: every change is synchronised.
    defaults().reload();
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"9"});
}

// The star picture follows the flag in all four cases; the book and the toast change only when the
// flag and the book disagree.
TEST_F(WordStoreTest, CardToggleFollowsTheFlag) {
    struct Case {
        const char* name;
        bool inBook, flag;  // the book before, the flag as the user set it
        const char* toast;
        bool inBookAfter;
    };
    const Case cases[] = {
        {.name = "set, not in the book: added", .inBook = false, .flag = true, .toast = WordBook::kAdded, .inBookAfter = true},
        {.name = "cleared, in the book: removed",
         .inBook = true,
         .flag = false,
         .toast = WordBook::kRemoved,
         .inBookAfter = false},
        {.name = "set, already in the book: no change", .inBook = true, .flag = true, .toast = "", .inBookAfter = true},
        {.name = "cleared, not in the book: no change", .inBook = false, .flag = false, .toast = "", .inBookAfter = false},
    };
    Edictionary word;
    word.wordId = "5";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Waits out the previous toast, so the no-change cases read an empty toast and not the
        // previous case's one.
        ui::testing::wait(2);  // the last toast has gone
        if (c.inBook)
            setBook({"5"});
        else
            setBook({});
        ui::Button star;
        WordBook::setMember(word, c.flag, star);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(WordBook::contains(word), c.inBookAfter);
        EXPECT_EQ(picture(star), c.flag ? WordBook::kStarOn : WordBook::kStarOff);
    }
}

// Three words get ids 1, 2 and 3; the book is stored as "3", "stale", "1", "3".
TEST_F(WordStoreTest, BookCountsStoredIdsAndListsOnlyMatchedWords) {
    writeWords(words({"one", "two", "three"}));
    WordLists lists = EdictionaryDAO().getWordArr();
    const WordArray& all = *lists[WordLists::kAllWordArr];
    setBook({"3", "stale", "1", "3"});
    // count is the number of stored entries, matched or not, so 4 and not 2.
    EXPECT_EQ(WordBook::count(), 4u) << "stale and repeated ids count";
    EXPECT_EQ(headwords(WordBook::bookRows(all)), (std::vector<std::string>{"one", "three"})) << "list order";

    // An id stored twice goes whole with one removal.
    ui::Button star;
    // all[2] is "three" with id "3": one toggle removes both stored copies of "3".
    WordBook::toggleRow(*all[2], star);
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"stale", "1"}));

    // A record with no wordId is neither added nor removed.
    Edictionary noId;
    WordBook::toggleRow(noId, star);
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"stale", "1"})) << "a word without id changes nothing";
}

// Reading the book tolerates stored values written by other code.
TEST_F(WordStoreTest, StoredValuesThatAreNoListOfTexts) {
    Edictionary word;
    word.wordId = "1";
    os::Value mixed = os::Value::array({"1", 2, os::Value::object({{"a", "1"}}), "x"});
    defaults().setObject(mixed, WordBook::kDefaultsKey);
    // Of "1", 2, an object and "x", only the two texts count.
    EXPECT_EQ(WordBook::count(), 2u) << "items that are not texts are ignored";
    EXPECT_TRUE(WordBook::contains(word));

    // A single text where a list is expected reads as an empty book.
    defaults().setObject(os::Value("1"), WordBook::kDefaultsKey);
    EXPECT_EQ(WordBook::count(), 0u) << "not a list: an empty book";
    EXPECT_FALSE(WordBook::contains(word));
    ui::Button star;
    WordBook::toggleRow(word, star);
    // Toggling then stores a fresh list holding only this id, replacing the text.
    EXPECT_EQ(defaults().objectForKey(WordBook::kDefaultsKey), os::Value::array({"1"})) << "a change writes a list";
}

// Two thousand ids make the stored file large enough that half its size falls inside the rewrite.
TEST_F(WordStoreTest, AWriterKilledMidWriteLeavesTheBookAsItWas) {
    os::Value list = os::Value::array();
    for (int i = 0; i < 2000; ++i) list.push_back("id-" + std::to_string(i));
    defaults().setObject(list, WordBook::kDefaultsKey);
    ASSERT_TRUE(defaults().synchronize());
    // The size after a synchronised write; the child may write only half of it.
    auto size = std::filesystem::file_size(os::UserDefaults::filePath());

    // A child stars a word, and the system kills it (file size limit) halfway through the write.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No core file, and a file size limit of half the book, so writing past it raises SIGXFSZ.
        rlimit noCore{0, 0}, half{size / 2, size / 2};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &half);
        // Restores the default action for SIGXFSZ, which ends the process, so the write cannot
        // carry on after the limit.
        signal(SIGXFSZ, SIG_DFL);
        Edictionary word;
        word.wordId = "extra";
        ui::Button star;
        WordBook::setMember(word, true, star);
        // Reaching this line means the write never hit the limit; the parent's check on the signal
        // then fails.
        _exit(0);  // the write went through: it was never cut
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died from SIGXFSZ, that is, inside the write.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "killed in the write, status " << status;

    // The parent reads the file again: it must still hold all 2000 ids and not "extra".
    defaults().reload();
    Edictionary extra;
    extra.wordId = "extra";
    EXPECT_EQ(WordBook::count(), 2000u) << "the book before the change, whole";
    EXPECT_FALSE(WordBook::contains(extra));
    // No file named with ".unreadable" may lie beside the stored file, so the interrupted write
    // left nothing unreadable set aside.
    for (const auto& e : std::filesystem::directory_iterator(os::UserDefaults::filePath().parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".unreadable"), std::string::npos) << "kept aside: " << e.path();
}

}  // namespace
