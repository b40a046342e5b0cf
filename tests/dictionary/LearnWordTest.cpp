// The learning screen: its list per module, the option picker, moves and the button states, the
// empty list, auto-browse on the manual clock, the card's star and the list mode.
#include "dictionary/LearnWordViewController.h"
#include "dictionary/WordOptionViewController.h"
#include "dictionary/WordRows.h"
#include "platform/ui/Switch.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace t = ui::testing;

namespace {

// These tests drive LearnWordViewController through a fixture that turns plain WordRow values into
// a word array, pushes the screen onto a fresh navigation controller and reads its state back
// through the ForTesting accessors. open must run first: choose, shown and buttons all work on the
// screen it returns, and marked reads a picker that choose or a tap on the option button has
// already opened. Each call to open replaces nav_, so a test can open several screens one after
// another, and each starts from its own list and module.
class LearnWordTest : public DictionaryFixture {
protected:
    // Only WordId, Word, Explain and Grade are copied into each Edictionary; no other field is set
    // here. An empty vector gives an empty array, not a null pointer, which the empty word book
    // case relies on.
    static WordArrayPtr list(const std::vector<WordRow>& rows) {
        auto out = std::make_shared<WordArray>();
        for (const auto& r : rows) {
            auto w = std::make_shared<Edictionary>();
            w->wordId = r.WordId;
            w->word = r.Word;
            w->explain = r.Explain;
            w->grade = r.Grade;
            out->push_back(w);
        }
        return out;
    }
    // The screen pushed on a navigation controller (its root stands for the dictionary home).
    std::shared_ptr<LearnWordViewController> open(const WordArrayPtr& words, WordModule module, const std::string& title = "") {
        // settle runs after the push so the caller reads the screen once the push has finished,
        // not in the middle of it.
        nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        env.show(nav_);
        auto learn = std::make_shared<LearnWordViewController>();
        learn->setWordArr(words);
        learn->setWordModule(module);
        learn->setTitle(title);
        nav_->pushViewController(learn, true);
        t::settle();
        return learn;
    }
    // The word on the card.
    static std::string shown(const LearnWordViewController& s) { return s.wordLearnViewForTesting()->lab_word()->text(); }
    // Opens the picker, taps the row whose text is option.
    void choose(LearnWordViewController& s, const std::string& option) {
        // The row index is the option's position in optionRows for the screen's current module, so
        // option must match a picker row exactly, without the two leading spaces the option
        // button's title carries. The ASSERTs here return only from this helper, not from the
        // calling test.
        t::tap(*s.btn_optionForTesting());
        auto picker = s.wordOptionVCForTesting();
        ASSERT_TRUE(picker);
        auto rows = WordOptionViewController::optionRows(s.wordModuleForTesting());
        auto it = std::find(rows.begin(), rows.end(), option);
        ASSERT_NE(it, rows.end());
        t::chooseRow(*picker->optionTableViewForTesting(), static_cast<int>(it - rows.begin()));
        t::settle();
    }
    // The rows of the open picker marked as chosen.
    static std::vector<std::string> marked(WordOptionViewController& picker) {
        std::vector<std::string> out;
        auto& table = *picker.optionTableViewForTesting();
        // Only section 0 is scanned. A row counts as marked when its accessory button's current
        // image is word_choose_down.png; the cast expects every accessory view to be a ui::Button.
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
            auto cell = t::cellAt(table, r);
            auto choose = std::dynamic_pointer_cast<ui::Button>(cell->accessoryView());
            if (choose->currentImage()->name() == "word_choose_down.png") out.push_back(cell->textLabel().text());
        }
        return out;
    }
    // The defaulted == lets one EXPECT_EQ compare all three enabled states and print them together
    // when they differ.
    struct Buttons {
        bool last, next, slider;
        bool operator==(const Buttons&) const = default;
    };
    static Buttons buttons(const LearnWordViewController& s) {
        return {s.btn_lastForTesting()->isEnabled(), s.btn_nextForTesting()->isEnabled(), s.wordSliderForTesting()->isEnabled()};
    }
};

TEST_F(LearnWordTest, EachModuleOpensOnItsDefaultList) {
    auto words = list({{.WordId = "1", .Word = "apple", .Grade = "1"},
                       {.WordId = "2", .Word = "April", .Grade = "11"},
                       {.WordId = "3", .Word = "bed", .Grade = "11"},
                       {.WordId = "4", .Word = "art", .Grade = "14"},
                       {.WordId = "5", .Word = "Apple", .Grade = "2"},
                       {.WordId = "6", .Word = "ant", .Grade = "3"},
                       {.WordId = "7", .Word = "", .Grade = "3"},
                       {.WordId = "8", .Word = "a lot of", .Grade = "1"}});
    using M = WordModule;
    struct Case {
        M module;
        const char* label;
        const char* option;
        std::vector<std::string> words;
    };
    // The label and option strings keep their exact leading spaces. Word 7 has an empty headword,
    // so it has no initial and is missing from the A lists. It still appears in the word book,
    // where it sorts first.
    const Case cases[] = {
        {M::Essential, " 课程重点：", "  常用介词", {"April", "bed"}},
        {M::HighFrequency, "首字母：", "  A", {"apple", "art", "ant", "a lot of"}},
        {M::Syllabus, "首字母：", "  A", {"apple", "art", "ant", "a lot of"}},
        {M::WordBook, "首字母：", "  查看所有", {"", "a lot of", "ant", "apple", "Apple", "April", "art", "bed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.module));
        auto s = open(words, c.module, "标题");
        EXPECT_EQ(s->title(), "标题");
        EXPECT_EQ(s->lab_optionForTesting()->text(), c.label);
        EXPECT_EQ(s->btn_optionForTesting()->currentTitle(), c.option);
        EXPECT_EQ(headwords(s->courseArrForTesting()), c.words);
        EXPECT_EQ(s->btn_cardModeForTesting()->titleColorForState(ui::StateNormal), ui::Color::rgb255(41, 164, 219));
        EXPECT_EQ(s->btn_ListModeForTesting()->titleColorForState(ui::StateNormal), ui::Color::whiteColor());
        EXPECT_TRUE(s->isCardModeForTesting());
        EXPECT_FALSE(t::isVisible(*s->wordTableViewForTesting()));
        // The counter is the 1-based position over the count, e.g. "1/8" for the eight-word book
        // and "1/2" for Essential.
        EXPECT_EQ(s->lab_numberForTesting()->text(), "1/" + std::to_string(c.words.size()));
        EXPECT_EQ(shown(*s), c.words.front());
        // On the first word "last" is always off, and "next" is on only when a second word exists.
        // The slider stays on even with one word.
        EXPECT_EQ(buttons(*s), (Buttons{.last = false, .next = c.words.size() > 1, .slider = true}));
        EXPECT_DOUBLE_EQ(s->wordSliderForTesting()->maximumValue(), static_cast<double>(c.words.size()));
    }

    // "查看所有" gives the word book's words in list order, not sorted.
    auto book = open(words, WordModule::WordBook);
    // On open the word book lists its words sorted, but choosing the same option afterwards keeps
    // the array's order. That is why this expectation differs from the WordBook case above.
    choose(*book, "查看所有");
    EXPECT_EQ(headwords(book->courseArrForTesting()), headwords(*words));
    choose(*book, "A");
    // The word book's A option takes every word starting with a or A, including April and Apple,
    // which the HighFrequency and Syllabus default lists above leave out.
    EXPECT_EQ(headwords(book->courseArrForTesting()), (std::vector<std::string>{"apple", "April", "art", "Apple", "ant", "a lot of"}))
        << "the initial regardless of case";
}

TEST_F(LearnWordTest, CategoriesByRowAndThePickerMarks) {
    std::vector<WordRow> rows;
    // Each headword records its grade and position, e.g. grade 14 at index 3 becomes "g14-3", so a
    // failure shows which category leaked in.
    for (int g : {15, 13, 12, 14, 11, 11})
        rows.push_back({.WordId = std::to_string(rows.size()),
                        .Word = "g" + std::to_string(g) + "-" + std::to_string(rows.size()),
                        .Grade = std::to_string(g)});
    auto s = open(list(rows), WordModule::Essential);
    // Essential opens on grade 11, its first row, so only the two grade-11 words at positions 4
    // and 5 show.
    EXPECT_EQ(headwords(s->courseArrForTesting()), (std::vector<std::string>{"g11-4", "g11-5"}));
    struct Case {
        const char* option;
        const char* grade;
    };
    // The cases pin Essential's five rows to grades 11 to 15 in row order. They are visited out of
    // order, so every choice has to change the list.
    for (auto c : {Case{"常用介词", "11"}, Case{"考场常见动态及不规则变化", "14"}, Case{"常用连词", "12"},
                   Case{"人称代词", "13"}, Case{"阅读理解高频词汇", "15"}}) {
        SCOPED_TRACE(c.option);
        choose(*s, c.option);
        ASSERT_FALSE(s->courseArrForTesting().empty());
        for (const auto& w : s->courseArrForTesting()) EXPECT_EQ(w->grade, c.grade);
        EXPECT_EQ(s->btn_optionForTesting()->currentTitle(), std::string("  ") + c.option);
        t::tap(*s->btn_optionForTesting());
        EXPECT_EQ(marked(*s->wordOptionVCForTesting()), std::vector<std::string>{c.option}) << "reopened, it marks the choice";
        // Closing the picker with btn_remove must leave both the list and the button's title on
        // the previous choice.
        t::tap(*t::findByIdentifier("btn_remove"));
        EXPECT_FALSE(s->wordOptionVCForTesting()->view()->window()) << "closed without choosing";
        EXPECT_EQ(s->btn_optionForTesting()->currentTitle(), std::string("  ") + c.option);
    }
    // Index 5 is one past Essential's five rows. It is passed straight to didOption, and the list
    // comes out empty.
    s->didOption("第六行", 5);
    EXPECT_TRUE(s->courseArrForTesting().empty()) << "a row past the categories";

    using M = WordModule;
    struct Rows {
        M module;
        size_t count;
        const char* first;
    };
    // HighFrequency and Syllabus have one row per letter A to Z. The word book puts "查看所有" first,
    // making 27, and Drill has no picker rows at all.
    for (auto r : {Rows{M::Essential, 5, "常用介词"}, Rows{M::HighFrequency, 26, "A"}, Rows{M::Syllabus, 26, "A"},
                   Rows{M::WordBook, 27, "查看所有"}, Rows{M::Drill, 0, ""}}) {
        SCOPED_TRACE(static_cast<int>(r.module));
        auto options = WordOptionViewController::optionRows(r.module);
        EXPECT_EQ(options.size(), r.count);
        if (r.count) {
            EXPECT_EQ(options.front(), r.first);
        }
    }
}

// The dictionary home's tiles name their module by tag; any other number names none.
TEST(WordModuleTest, ATileTagNamesItsModuleAndNoOther) {
    using M = WordModule;
    // Tags 1 to 5 map to the five modules in order; 0, 6 and -1 map to none.
    const std::pair<int, std::optional<M>> cases[] = {{1, M::Essential}, {2, M::HighFrequency}, {3, M::Syllabus},
                                                      {4, M::WordBook},  {5, M::Drill},         {0, std::nullopt},
                                                      {6, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [tag, module] : cases) EXPECT_EQ(wordModuleOfTag(tag), module) << tag;
}

TEST_F(LearnWordTest, MovesFollowTheSliderAndTheButtons) {
    auto s = open(list(words({"ant", "arm", "ask", "axe"})), WordModule::HighFrequency);
    // The slider is 1-based and its value is rounded to a word: 2.4 settles on 2, the second word
    // "arm", and 2.5 rounds up to 3.
    t::slide(*s->wordSliderForTesting(), 2.4);
    EXPECT_EQ(shown(*s), "arm");
    EXPECT_DOUBLE_EQ(s->wordSliderForTesting()->value(), 2);
    t::slide(*s->wordSliderForTesting(), 2.5);
    EXPECT_EQ(shown(*s), "ask") << "halves round up";
    EXPECT_EQ(s->lab_numberForTesting()->text(), "3/4");
    EXPECT_EQ(buttons(*s), (Buttons{.last = true, .next = true, .slider = true}));
    t::tap(*s->btn_nextForTesting());
    EXPECT_EQ(shown(*s), "axe");
    EXPECT_DOUBLE_EQ(s->wordSliderForTesting()->value(), 4);
    EXPECT_EQ(buttons(*s), (Buttons{.last = true, .next = false, .slider = true}));
    // Three steps back from word 4 reach word 1, where "last" turns off.
    t::tap(*s->btn_lastForTesting());
    t::tap(*s->btn_lastForTesting());
    t::tap(*s->btn_lastForTesting());
    EXPECT_EQ(shown(*s), "ant");
    EXPECT_EQ(buttons(*s), (Buttons{.last = false, .next = true, .slider = true}));

    // The slider is moved off the first word first, so the check below shows that choosing an
    // option resets the position to 1.
    t::slide(*s->wordSliderForTesting(), 3);
    choose(*s, "A");
    EXPECT_EQ(shown(*s), "ant");
    EXPECT_DOUBLE_EQ(s->wordSliderForTesting()->value(), 1) << "an option starts again at the first word";
    EXPECT_EQ(buttons(*s), (Buttons{.last = false, .next = true, .slider = true}));
}

TEST_F(LearnWordTest, NoWordToShowDisablesEveryMove) {
    // The word book opened empty.
    auto s = open(list({}), WordModule::WordBook, "我的单词本");
    EXPECT_TRUE(t::isVisible(*s->lab_notWordForTesting()));
    EXPECT_FALSE(t::isVisible(*s->wordLearnViewForTesting()));
    EXPECT_EQ(buttons(*s), (Buttons{.last = false, .next = false, .slider = false}));
    // The screen has no words, so the calls below are made directly rather than through their
    // disabled controls; the index must stay at 0 after each of them.
    t::tap(*s->btn_nextForTesting());  // disabled: nothing moves
    s->sliderChange();
    s->readWord();
    s->favoriteAction();
    EXPECT_EQ(s->wordIndexForTesting(), 0);
    // A bare button with tag 2 is passed to browseMode as the list-mode sender. Even in list mode
    // an empty list keeps the table hidden and the no-word label shown.
    ui::Button listMode;
    listMode.setTag(2);
    s->browseMode(listMode);
    EXPECT_FALSE(t::isVisible(*s->wordTableViewForTesting()));
    EXPECT_TRUE(t::isVisible(*s->lab_notWordForTesting()));

    // An option that leaves none, then one with words.
    auto l = open(list(words({"ant", "bee", "bat"})), WordModule::Syllabus);
    // No word starts with Z, so every move turns off.
    choose(*l, "Z");
    EXPECT_TRUE(t::isVisible(*l->lab_notWordForTesting()));
    EXPECT_FALSE(t::isVisible(*l->wordLearnViewForTesting()));
    EXPECT_EQ(buttons(*l), (Buttons{.last = false, .next = false, .slider = false}));
    choose(*l, "B");
    EXPECT_FALSE(t::isVisible(*l->lab_notWordForTesting()));
    // "bee" shows before "bat", so the B option keeps the array's order rather than sorting.
    EXPECT_EQ(shown(*l), "bee");
    EXPECT_EQ(buttons(*l), (Buttons{.last = false, .next = true, .slider = true}));
    choose(*l, "A");
    // A leaves only "ant", so both buttons turn off while the slider stays on.
    EXPECT_EQ(buttons(*l), (Buttons{.last = false, .next = false, .slider = true})) << "one word";
}

TEST_F(LearnWordTest, AutoBrowseCountsDownFromBrowseTime) {
    struct Case {
        const char* name;
        os::Value browseTime{};
        std::vector<int> changes;  // seconds after the start at which the word moves on
        const char* firstTitle;
    };
    // Five words give four moves. The first comes browseTime seconds after the tap, and each later
    // one comes browseTime+1 seconds after the previous. For 3 that gives 3, 7, 11, 15. "7.300000"
    // drops its fraction and acts as 7, giving 7, 15, 23, 31. An absent or non-numeric value acts
    // as 0, moving once at the tap and then every second.
    const Case cases[] = {
        {.name = "absent", .changes = {0, 1, 2, 3}, .firstTitle = "自动浏览（0）"},
        {.name = "3", .browseTime = 3, .changes = {3, 7, 11, 15}, .firstTitle = "自动浏览（3）"},
        {.name = "7.300000", .browseTime = "7.300000", .changes = {7, 15, 23, 31}, .firstTitle = "自动浏览（7）"},
        {.name = "no digits", .browseTime = "soon", .changes = {0, 1, 2, 3}, .firstTitle = "自动浏览（0）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is written before the screen opens, so each case starts from its own setting.
        defaults().setObject(c.browseTime, "browseTime");
        auto s = open(list(words({"a1", "a2", "a3", "a4", "a5"})), WordModule::HighFrequency);
        int index = s->wordIndexForTesting();
        t::tap(*s->btn_browseForTesting());
        EXPECT_FALSE(t::isVisible(*s->btn_browseForTesting()));
        EXPECT_TRUE(t::isVisible(*s->btn_stopTimerForTesting()));
        EXPECT_EQ(s->btn_stopTimerForTesting()->currentTitle(), c.firstTitle);
        EXPECT_FALSE(t::isCutOff(s->btn_stopTimerForTesting()->titleLabel())) << "the countdown's number must show";
        std::vector<int> moved;
        // Second 0 is sampled right after the tap with no wait, which catches the immediate move
        // when the time is 0. The loop ends as soon as browsing stops, with 40 seconds as a
        // ceiling.
        for (int second = 0; second <= 40 && s->isBrowsingForTesting(); ++second) {
            if (second > 0) t::wait(1);
            if (s->wordIndexForTesting() != index) moved.push_back(second);
            index = s->wordIndexForTesting();
        }
        EXPECT_EQ(moved, c.changes);
        EXPECT_EQ(shown(*s), "a5");
        EXPECT_FALSE(s->isBrowsingForTesting()) << "the last word ends it";
        EXPECT_TRUE(t::isVisible(*s->btn_browseForTesting()));
        EXPECT_FALSE(t::isVisible(*s->btn_stopTimerForTesting()));
    }
}

TEST_F(LearnWordTest, AutoBrowseStopsByButtonByHandMovesNotAndWhenLeaving) {
    defaults().setObject(os::Value(3), "browseTime");
    auto s = open(list(words({"a1", "a2", "a3", "a4", "a5"})), WordModule::HighFrequency);
    t::tap(*s->btn_browseForTesting());
    t::wait(2);
    // This tap comes 2 seconds into a 3-second countdown. The hand move does not restart it, so
    // one more second moves on again, from a2 to a3.
    t::tap(*s->btn_nextForTesting());  // by hand: the countdown goes on
    EXPECT_EQ(shown(*s), "a2");
    t::wait(1);
    EXPECT_EQ(shown(*s), "a3") << "the countdown reached 0";
    t::tap(*s->btn_stopTimerForTesting());
    EXPECT_FALSE(s->isBrowsingForTesting());
    // Ten idle seconds after the stop button prove that no tick keeps running.
    t::wait(10);
    EXPECT_EQ(shown(*s), "a3");

    // One word: the first tick ends it.
    auto one = open(list(words({"alone"})), WordModule::HighFrequency);
    t::tap(*one->btn_browseForTesting());
    // With a single word there is nothing to move to, and browsing is already off right after the
    // tap.
    EXPECT_FALSE(one->isBrowsingForTesting());

    // Leaving ends it; the screen goes and no tick outlives it.
    auto l = open(list(words({"a1", "a2", "a3"})), WordModule::HighFrequency);
    t::tap(*l->btn_browseForTesting());
    ASSERT_TRUE(l->isBrowsingForTesting());
    // The weak pointer is the only handle left once l is reset and back() pops the screen. It must
    // have expired, and the wait then runs the clock so any tick still scheduled would fire.
    std::weak_ptr<LearnWordViewController> gone = l;
    l.reset();
    back();
    EXPECT_TRUE(gone.expired());
    t::wait(10);
}

TEST_F(LearnWordTest, TheCardStarAndTheListMode) {
    auto s = open(list({{.WordId = "1", .Word = "ant", .Explain = "蚂蚁"}, {.WordId = "2", .Word = "arm", .Explain = "手臂"}}),
                  WordModule::HighFrequency);
    auto star = s->wordLearnViewForTesting()->btn_favorite();
    t::tap(*star);
    EXPECT_EQ(toast(), WordBook::kAdded);
    EXPECT_TRUE(s->isFavoriteForTesting());
    EXPECT_EQ(star->currentImage()->name(), WordBook::kStarOn);
    t::tap(*star);
    EXPECT_EQ(toast(), WordBook::kRemoved);
    EXPECT_EQ(star->currentImage()->name(), WordBook::kStarOff);
    EXPECT_TRUE(WordBook::ids().empty());

    // The book is seeded with id "2" behind the screen's back. Moving to "arm", whose id is 2,
    // must show it starred.
    setBook({"2"});
    t::tap(*s->btn_nextForTesting());
    EXPECT_TRUE(s->isFavoriteForTesting()) << "read afresh for each word shown";
    EXPECT_EQ(star->currentImage()->name(), WordBook::kStarOn);

    t::tap(*s->btn_ListModeForTesting());
    EXPECT_FALSE(s->isCardModeForTesting());
    EXPECT_TRUE(t::isVisible(*s->wordTableViewForTesting()));
    EXPECT_FALSE(t::isVisible(*s->wordLearnViewForTesting()));
    EXPECT_EQ(s->btn_ListModeForTesting()->titleColorForState(ui::StateNormal), ui::Color::rgb255(41, 164, 219));
    EXPECT_EQ(rowWords(*s->wordTableViewForTesting()), (std::vector<std::string>{"ant", "arm"}));
    t::chooseRow(*s->wordTableViewForTesting(), 0);
    EXPECT_EQ(toast(), WordBook::kAdded);
    // Choosing row 0 ("ant", id 1) adds its id after the seeded "2", so ids keep the order they
    // were added in.
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"2", "1"}));
    // The star on row 1 ("arm", id 2) removes that word, leaving only the id added from the list.
    t::tap(*WordRows::starOf(*s->wordTableViewForTesting(), 1));
    EXPECT_EQ(toast(), WordBook::kRemoved);
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"1"});

    // An option with no words hides the table even in list mode. The next option with words brings
    // the table back, because the mode itself was never changed.
    choose(*s, "Z");
    EXPECT_FALSE(t::isVisible(*s->wordTableViewForTesting()));
    EXPECT_TRUE(t::isVisible(*s->lab_notWordForTesting()));
    choose(*s, "A");
    EXPECT_TRUE(t::isVisible(*s->wordTableViewForTesting())) << "the list, as the mode says";
    t::tap(*s->btn_cardModeForTesting());
    EXPECT_TRUE(t::isVisible(*s->wordLearnViewForTesting()));
}

TEST_F(LearnWordTest, LocalizedOrder) {
    std::vector<std::string> words = {"b", "Apple", "apple", "APPLE", "ab", "a", "A", "a lot", "Ab"};
    // Case only breaks ties, and lower case ranks first: the input holds "Apple" before "apple",
    // yet the result is apple, Apple, APPLE. A space sorts before letters, so "a lot" comes before
    // "ab", and a prefix comes before its longer words.
    std::stable_sort(words.begin(), words.end(), LearnWordViewController::localizedLess);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "A", "a lot", "ab", "Ab", "apple", "Apple", "APPLE", "b"}));
}

}  // namespace
