// The dictionary home (counts, the word book's count after a change elsewhere, the list buttons),
// the search from the home and from the results, the result rows and their heights, and the
// dictionary settings.
#include "dictionary/DictionarySetViewController.h"
#include "dictionary/FindWordListViewController.h"
#include "dictionary/LearnWordViewController.h"
#include "dictionary/WordMemoryViewController.h"
#include "dictionary/WordRows.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextLayout.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace t = ui::testing;

namespace {

// Adds lookup, search and star-picture helpers to the dictionary fixture.
class HomeSearchTest : public DictionaryFixture {
protected:
    template <class T>
    std::shared_ptr<T> find(const std::string& identifier) {
        // dynamic_pointer_cast gives null when the found view is of another type, which the
        // callers' ASSERT_TRUE then catches.
        return std::dynamic_pointer_cast<T>(t::findByIdentifier(identifier));
    }
    // Puts the keyword into the search field of the screen on top as one edit (a paste: typing
    // 100,000 characters one at a time would take the test minutes) and taps the search button.
    void search(const std::string& keyword) {
        auto field = find<ui::TextField>("findTextField");
        ASSERT_TRUE(field);
        // The tap focuses the field before the text is replaced.
        t::tap(*field);
        // The range runs from 0 to the character count, not the byte count, so the whole old text
        // is replaced even when it holds Chinese.
        field->replaceRange({0, ui::characterCount(field->text())}, keyword);
        t::tap(*t::findByIdentifier("btn_findWord"));
        // Lets the push of a results screen, or the toast, finish before the caller checks.
        t::settle();
    }
    static std::string picture(const ui::Button& b) {
        auto img = b.currentImage();
        // "" when the button shows no image.
        return img ? img->name() : "";
    }
};

TEST_F(HomeSearchTest, CountsAndTheWordBookCountAfterAChangeElsewhere) {
    // With these grades and frequencies the essential count and the drill both cover "in" and
    // "and", while the essential list shows only "in".
    std::vector<WordRow> rows = {{.WordId = "1", .Word = "in", .Grade = "11", .Freq = "1"},
                                 {.WordId = "2", .Word = "and", .Grade = "12"},
                                 {.WordId = "3", .Word = "apple", .Grade = "1", .Freq = "1"},
                                 {.WordId = "4", .Word = "art", .Grade = "3"},
                                 {.WordId = "5", .Word = "quantum", .Grade = "10", .Freq = "1"}};
    writeWords(rows);
    // The book holds id 3 ("apple") and an id with no word behind it.
    setBook({"3", "stale"});
    auto home = openHome();
    EXPECT_EQ(home->title(), "英语词典");
    EXPECT_EQ(home->lab_bbWordForTesting()->text(), "2个");
    EXPECT_EQ(home->lab_gpLexiconForTesting()->text(), "1个");
    EXPECT_EQ(home->lab_dgLexiconForTesting()->text(), "2个");
    EXPECT_EQ(home->lab_wordsBookForTesting()->text(), "2个") << "stored ids, also stale ones";
    // Counts the loading overlays that are still visible; there must be none.
    EXPECT_FALSE(t::findAll([](const ui::View& v) { return dynamic_cast<const ui::HUD*>(&v) && !v.isHidden(); }).size())
        << "the loading overlay has gone";

    // The word book on the learning screen: its star removes the word; back home the count is new.
    t::tap(*t::findByIdentifier("btn_wordsBook"));
    t::settle();
    auto learn = top<LearnWordViewController>();
    ASSERT_TRUE(learn);
    EXPECT_EQ(learn->title(), "我的单词本");
    // Only "apple" shows, because the stale id finds no word.
    EXPECT_EQ(headwords(learn->courseArrForTesting()), std::vector<std::string>{"apple"});
    t::tap(*learn->wordLearnViewForTesting()->btn_favorite());
    EXPECT_EQ(toast(), WordBook::kRemoved);
    back();
    // 2 becomes 1: the stale id stays in the book after "apple" is removed.
    EXPECT_EQ(home->lab_wordsBookForTesting()->text(), "1个");

    struct Case {
        const char* button;
        const char* title;
        WordModule module;
        std::vector<std::string> words;
    };
    // Each list button must open a learning screen with its own title, module and words.
    const Case cases[] = {{"btn_bbWord", "必备单词", WordModule::Essential, {"in"}},
                          {"btn_gpLexicon", "高频词库", WordModule::HighFrequency, {"apple"}},
                          {"btn_dgLexicon", "大纲词库", WordModule::Syllabus, {"apple", "art"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        t::tap(*t::findByIdentifier(c.button));
        t::settle();
        auto screen = top<LearnWordViewController>();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->title(), c.title);
        EXPECT_EQ(screen->wordModuleForTesting(), c.module);
        EXPECT_EQ(headwords(screen->courseArrForTesting()), c.words);
        back();
    }
    t::tap(*t::findByIdentifier("btn_memoryWord"));
    t::settle();
    auto drill = top<WordMemoryViewController>();
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->wordModuleForTesting(), WordModule::Drill);
    auto drilled = headwords(drill->courseArrForTesting());
    // Sorted, so only which words the drill holds is checked, not their order.
    std::sort(drilled.begin(), drilled.end());
    EXPECT_EQ(drilled, (std::vector<std::string>{"and", "in"})) << "the essential words";
}

TEST_F(HomeSearchTest, SearchFromTheHome) {
    // A headword of 100,000 characters shows that the longest keyword still finds its word, and
    // that one character more finds nothing.
    std::string huge(100000, 'x');
    std::vector<WordRow> rows = words({"cat", "a", "bad", "apple", "a lot of", "in front of", "<b>bold</b>", huge});
    writeWords(rows);
    auto home = openHome();

    struct Case {
        std::string keyword;
        std::vector<std::string> results;  // none: stays on the home with the toast
        const char* toast = "";
    };
    // Matching is case-sensitive ("A" finds nothing) and looks for the keyword anywhere in the
    // headword. A word equal to the keyword comes first and the rest follow in table order, as "a"
    // shows. A blank keyword matches words that contain spaces, and an empty keyword gets its own
    // toast.
    const Case cases[] = {
        {.keyword = "a", .results = {"a", "cat", "bad", "apple", "a lot of"}},
        {.keyword = "pp", .results = {"apple"}},
        {.keyword = "A", .results = {}, .toast = "没有查到相关单词"},
        {.keyword = " ", .results = {"a lot of", "in front of"}},
        {.keyword = "", .results = {}, .toast = "请输入关键字"},
        {.keyword = "zebra", .results = {}, .toast = "没有查到相关单词"},
        {.keyword = "<b>", .results = {"<b>bold</b>"}},
        {.keyword = "a lot of", .results = {"a lot of"}},
        {.keyword = huge, .results = {huge}},
        {.keyword = huge + "x", .results = {}, .toast = "没有查到相关单词"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("keyword \"" + c.keyword.substr(0, 20) + "\"");
        t::wait(2);
        search(c.keyword);
        if (c.results.empty()) {
            EXPECT_EQ(top<EnglishDictionaryViewController>(), home) << "nothing opens";
            EXPECT_EQ(toast(), c.toast);
            continue;
        }
        auto results = top<FindWordListViewController>();
        ASSERT_TRUE(results);
        EXPECT_EQ(headwords(results->findWordArrForTesting()), c.results);
        // The results screen's field shows the keyword that was searched.
        EXPECT_EQ(results->findTextFieldForTesting()->text(), c.keyword);
        back();
        EXPECT_EQ(home->findTextFieldForTesting()->text(), "") << "emptied as the home comes back";
    }
}

TEST_F(HomeSearchTest, ResultRowsTheirHeightsAndTheRowToggle) {
    // Only row 0 gets an example line in its subtitle. An example of "imgpg1.bmp", "imgpg2.bmp" or
    // an empty text adds nothing, as the subtitles below show.
    writeWords({{.WordId = "1",
                 .Word = "cat",
                 .Explain = "n. 猫",
                 .Example_en = "The cat sleeps.",
                 .Example_cn = "猫在睡觉。",
                 .Grade = "1"},
                {.WordId = "2", .Word = "cattle", .Explain = "n. 牛", .Example_en = "imgpg1.bmp", .Grade = "2"},
                {.WordId = "3", .Word = "scatter", .Explain = "v. 散开", .Example_en = "", .Grade = "3"},
                {.WordId = "4", .Word = "catch", .Explain = "v. 抓住", .Example_en = "imgpg2.bmp", .Grade = "3"}});
    openHome();
    search("cat");
    auto results = top<FindWordListViewController>();
    ASSERT_TRUE(results);
    auto& table = *results->wordListTableView();
    EXPECT_EQ(rowWords(table), (std::vector<std::string>{"cat", "cattle", "scatter", "catch"}));

    struct Case {
        int row;
        std::string subtitle;
    };
    const Case cases[] = {
        {0, "解释：n. 猫\n例句：The cat sleeps.\n猫在睡觉。"}, {1, "解释：n. 牛"}, {2, "解释：v. 散开"}, {3, "解释：v. 抓住"}};
    ui::Font font = ui::Font::systemFontOfSize(18);
    // The width the row texts are measured at comes from the table's width.
    double width = WordRows::textWidth(table.bounds().width());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto cell = t::cellAt(table, c.row);
        auto detail = std::dynamic_pointer_cast<ui::Label>(t::findByIdentifier("lab_rowExplain", cell.get()));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->text(), c.subtitle);
        EXPECT_EQ(detail->font(), font);
        // The expected height is the headword's height plus the subtitle's height, both at size 18
        // in a box of that width and 1000 high, plus 34.
        double want = ui::TextMeasure::sizeWithFont(results->findWordArrForTesting()[static_cast<size_t>(c.row)]->headword(), font,
                                                    {width, 1000})
                          .height +
                      ui::TextMeasure::sizeWithFont(c.subtitle, font, {width, 1000}).height + 34;
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, c.row}).height(), want);
        EXPECT_LE(detail->frame().maxY(), cell->bounds().height()) << "the texts fit their row";
    }
    // The row with an example line is taller than one without.
    EXPECT_GT(table.rectForRowAtIndexPath({0, 0}).height(), table.rectForRowAtIndexPath({0, 1}).height());

    // The star of a row, then a tap on the row: added, then removed, both toasts and pictures.
    auto star = WordRows::starOf(table, 1);
    ASSERT_TRUE(star);
    EXPECT_EQ(picture(*star), WordBook::kStarOff);
    t::tap(*star);
    EXPECT_EQ(toast(), WordBook::kAdded);
    EXPECT_EQ(picture(*star), WordBook::kStarOn);
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"2"});
    // A tap on the row toggles the book just as the star does, and the same star picture follows.
    t::chooseRow(table, 1);
    EXPECT_EQ(toast(), WordBook::kRemoved);
    EXPECT_EQ(picture(*WordRows::starOf(table, 1)), WordBook::kStarOff);
    EXPECT_TRUE(WordBook::ids().empty());
    EXPECT_FALSE(table.indexPathForSelectedRow()) << "deselected";
}

// A word equal to the keyword stands first and nowhere else: its one star adds it and takes it
// out again, and every row's star shows whether its word is in the book.
TEST_F(HomeSearchTest, EachWordIsListedOnceAndEveryStarShowsTheBook) {
    writeWords(words({"comfortable", "able", "table", "able-bodied"}));
    setBook({"3"});
    openHome();
    search("able");
    auto results = top<FindWordListViewController>();
    ASSERT_TRUE(results);
    auto& table = *results->wordListTableView();
    // The exact match "able" comes first, then the rest in table order; "table" (id 3) is already
    // in the book, so its star is on.
    EXPECT_EQ(rowWords(table), (std::vector<std::string>{"able", "comfortable", "table", "able-bodied"}));
    auto stars = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
            auto star = std::dynamic_pointer_cast<ui::Button>(t::findByIdentifier("btn_rowStar", t::cellAt(table, r).get()));
            out.push_back(star ? picture(*star) : "?");
        }
        return out;
    };
    const std::string on = WordBook::kStarOn, off = WordBook::kStarOff;
    EXPECT_EQ(stars(), (std::vector<std::string>{off, off, on, off}));

    t::tap(*WordRows::starOf(table, 0));
    EXPECT_EQ(toast(), WordBook::kAdded);
    // A new id is added after the ids already stored.
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(stars(), (std::vector<std::string>{on, off, on, off}));
    t::wait(2);
    // The row tap on the same word removes it again and turns only its star off.
    t::chooseRow(table, 0);
    EXPECT_EQ(toast(), WordBook::kRemoved);
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"3"});
    EXPECT_EQ(stars(), (std::vector<std::string>{off, off, on, off}));
}

// A tap on the screen's empty places closes the search keyboard; a tap on a control does what
// the control does and no more (the field keeps the keyboard).
TEST_F(HomeSearchTest, ATapBesideTheControlsClosesTheKeyboard) {
    writeWords(words({"cat", "apple"}));
    auto home = openHome();
    auto field = find<ui::TextField>("findTextField");
    ASSERT_TRUE(field);
    // Typing makes the keyboard appear, and each point below starts from that state.
    t::type(*field, "ca");
    ASSERT_TRUE(ui::Keyboard::isVisible());
    t::tap(*field);
    EXPECT_TRUE(ui::Keyboard::isVisible()) << "a tap on the field itself";

    // Beside the field and between two list buttons, below the bar.
    auto button = t::findByIdentifier("btn_bbWord");
    ASSERT_TRUE(button);
    // The button's frame in window coordinates; a nil target view means the window.
    auto b = button->convertRectToView(button->bounds(), nullptr);
    // (5, 90) lies beside the field, and the second point lies at x = 160, four points below the
    // list button, between two buttons.
    for (ui::Point p : {ui::Point{5, 90}, ui::Point{160, b.maxY() + 4}}) {
        t::tap(*field);
        ASSERT_TRUE(ui::Keyboard::isVisible());
        t::tapAt(p);
        EXPECT_FALSE(ui::Keyboard::isVisible()) << p.x << ", " << p.y;
    }
    // Closing the keyboard keeps the typed text and opens no screen.
    EXPECT_EQ(field->text(), "ca");
    EXPECT_EQ(top<EnglishDictionaryViewController>(), home) << "nothing opens";
}

TEST_F(HomeSearchTest, SearchAgainOnTheResults) {
    writeWords(words({"cat", "dog", "hotdog"}));
    openHome();
    search("cat");
    auto results = top<FindWordListViewController>();
    ASSERT_TRUE(results);
    auto& table = *results->wordListTableView();

    // A second search reloads the same table with only the new keyword's words.
    search("dog");
    EXPECT_EQ(rowWords(table), (std::vector<std::string>{"dog", "hotdog"})) << "only the new keyword";
    t::wait(2);
    // An empty keyword shows its toast and keeps the rows; a keyword with no match empties the
    // table, and the same screen stays on top.
    search("");
    EXPECT_EQ(toast(), "请输入关键字");
    EXPECT_EQ(rowWords(table), (std::vector<std::string>{"dog", "hotdog"})) << "unchanged";
    t::wait(2);
    search("bird");
    EXPECT_EQ(toast(), "没有查到相关单词");
    EXPECT_TRUE(rowWords(table).empty()) << "emptied";
    EXPECT_EQ(top<FindWordListViewController>(), results);
}

TEST_F(HomeSearchTest, NoWordListEverythingReadsEmpty) {
    // The fixture links every bundle file except english.db, and this test writes no word list, so
    // the bundle has none.
    auto home = openHome();  // no english.db in the bundle
    for (const auto& label : {home->lab_bbWordForTesting(), home->lab_gpLexiconForTesting(), home->lab_dgLexiconForTesting(), home->lab_wordsBookForTesting()})
        EXPECT_EQ(label->text(), "0个");
    search("a");
    EXPECT_EQ(toast(), "没有查到相关单词");
    t::tap(*t::findByIdentifier("btn_bbWord"));
    t::settle();
    auto learn = top<LearnWordViewController>();
    ASSERT_TRUE(learn);
    EXPECT_TRUE(t::isVisible(*learn->lab_notWordForTesting()));
    back();
    t::tap(*t::findByIdentifier("btn_memoryWord"));
    t::settle();
    auto drill = top<WordMemoryViewController>();
    ASSERT_TRUE(drill);
    // Starting the drill with no words gives its toast instead of a card.
    t::tap(*drill->btn_beginNextForTesting());
    EXPECT_EQ(toast(), "单词数组为空");
}

TEST_F(HomeSearchTest, DictionarySettings) {
    struct Case {
        const char* name;
        os::Value fontSize{}, browseTime{};  // None: absent
        const char* marked;                  // identifier, or "" for none
        double slider;
        const char* label;
        os::Value storedFontSize, storedBrowseTime;
    };
    // When both settings are absent, 16 and 3 are stored. A number stays a number, and "7.300000"
    // shows 7 on the slider and the label but stays stored as written. A size of 15 marks no
    // button and is kept.
    const Case cases[] = {
        {.name = "both absent",
         .marked = "btn_centre",
         .slider = 3,
         .label = "自动浏览时间:3秒",
         .storedFontSize = "16",
         .storedBrowseTime = "3"},
        {.name = "14, a number",
         .fontSize = "14",
         .browseTime = 12,
         .marked = "btn_small",
         .slider = 12,
         .label = "自动浏览时间:12秒",
         .storedFontSize = "14",
         .storedBrowseTime = 12},
        {.name = "18, six decimals",
         .fontSize = "18",
         .browseTime = "7.300000",
         .marked = "btn_big",
         .slider = 7,
         .label = "自动浏览时间:7秒",
         .storedFontSize = "18",
         .storedBrowseTime = "7.300000"},
        {.name = "15 marks nothing and stays",
         .fontSize = "15",
         .browseTime = "15",
         .marked = "",
         .slider = 15,
         .label = "自动浏览时间:15秒",
         .storedFontSize = "15",
         .storedBrowseTime = "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are stored before the screen is built, so it reads them as it appears.
        defaults().setObject(c.fontSize, "DicFontSize");
        defaults().setObject(c.browseTime, "browseTime");
        auto settings = std::make_shared<DictionarySetViewController>();
        env.show(std::make_shared<ui::NavigationController>(settings));
        EXPECT_EQ(settings->title(), "词典设置");
        auto marked = settings->markedButtonForTesting();
        EXPECT_EQ(marked ? marked->identifier() : "", c.marked);
        EXPECT_DOUBLE_EQ(settings->timeSlidForTesting()->value(), c.slider);
        EXPECT_EQ(settings->lab_browseTimeForTesting()->text(), c.label);
        defaults().reload();  // what was synchronised
        EXPECT_EQ(defaults().objectForKey("DicFontSize"), c.storedFontSize);
        EXPECT_EQ(defaults().objectForKey("browseTime"), c.storedBrowseTime);
    }

    // The settings screen from the last case, found through the window's root navigation
    // controller.
    auto settings = std::dynamic_pointer_cast<DictionarySetViewController>(
        std::dynamic_pointer_cast<ui::NavigationController>(env.window().rootViewController())->topViewController());
    // Sliding to 7.3 shows 7 seconds on the label but stores "7.300000", and a tap on the small
    // button stores "14".
    t::slide(*settings->timeSlidForTesting(), 7.3);
    EXPECT_EQ(settings->lab_browseTimeForTesting()->text(), "自动浏览时间:7秒");
    t::tap(*settings->btn_smallForTesting());
    EXPECT_EQ(settings->markedButtonForTesting(), settings->btn_smallForTesting());
    defaults().reload();
    EXPECT_EQ(defaults().objectForKey("browseTime"), os::Value("7.300000"));
    EXPECT_EQ(defaults().objectForKey("DicFontSize"), os::Value("14"));
}

}  // namespace
