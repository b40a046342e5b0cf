// The memory drill with a fixed random sequence: the shuffled order, steps and reveals, the wrap
// to the same order, scopes (a refused empty book, a book of stale ids, reshuffling), the card
// kept across a scope change and the star and read button before the first step.
#include "dictionary/EdictionaryDAO.h"
#include "dictionary/WordMemoryViewController.h"
#include "platform/os/Random.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace t = ui::testing;

namespace {

class WordMemoryTest : public DictionaryFixture {
protected:
    // The drill pushed over a stand-in home, on the lists of the word list written before.
    std::shared_ptr<WordMemoryViewController> open() {
        nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        env.show(nav_);
        auto drill = std::make_shared<WordMemoryViewController>();
        drill->setWordModule(WordModule::Drill);
        drill->setTarnwellDictionary(EdictionaryDAO().getWordArr());
        nav_->pushViewController(drill, true);
        t::settle();
        return drill;
    }
    static std::string shown(const WordMemoryViewController& d) { return d.cardForTesting()->lab_word()->text(); }
    void step(WordMemoryViewController& d) { t::tap(*d.btn_beginNextForTesting()); }
    void reveal(WordMemoryViewController& d) { t::tap(*d.btn_explainForTesting()); }
    void scope(WordMemoryViewController& d, int tag) { t::tap(*d.scopeButtonForTesting(tag)); }
    static std::string marked(const WordMemoryViewController& d) {
        std::string out;
        for (int tag = 1; tag <= 4; ++tag)
            if (d.scopeButtonForTesting(tag)->currentImage()->name() == "word_choose_down.png") out += std::to_string(tag);
        return out;
    }
};

TEST_F(WordMemoryTest, StepsRevealsAndTheWrapKeepTheShuffledOrder) {
    writeWords(words({"w1", "w2", "w3"}, "11"));
    // Each shuffle of three words draws three numbers: 2, 1, 0 gives w3, w1, w2.
    os::FixedRandom fixed({2, 1, 0});
    auto d = open();
    EXPECT_EQ(d->title(), "单词记忆");
    EXPECT_EQ(d->lab_optionForTesting()->text(), "必备单词");
    EXPECT_EQ(marked(*d), "1");
    EXPECT_EQ(headwords(d->courseArrForTesting()), (std::vector<std::string>{"w3", "w1", "w2"}));
    EXPECT_TRUE(t::isVisible(*d->hintViewForTesting()));
    EXPECT_TRUE(t::isVisible(*d->lab_haveWordForTesting()));
    EXPECT_FALSE(t::isVisible(*d->lab_unWordForTesting()));
    EXPECT_FALSE(d->shownWordForTesting());

    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        step(*d);
        EXPECT_FALSE(t::isVisible(*d->hintViewForTesting())) << "gone for good";
        EXPECT_TRUE(t::isVisible(*d->lab_shieldForTesting())) << "the explanation covered";
        EXPECT_TRUE(t::isVisible(*d->btn_explainForTesting()));
        EXPECT_FALSE(t::isVisible(*d->btn_beginNextForTesting()));
        seen.push_back(shown(*d));
        reveal(*d);
        EXPECT_FALSE(t::isVisible(*d->lab_shieldForTesting()));
        EXPECT_TRUE(t::isVisible(*d->cardForTesting()->lab_explain()));
        EXPECT_EQ(d->btn_beginNextForTesting()->currentTitle(), "下一个");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"w3", "w1", "w2", "w3"})) << "the same order again, not reshuffled";
}

TEST_F(WordMemoryTest, ScopesReshuffleAndTheEmptyBookIsRefused) {
    writeWords({{.WordId = "1", .Word = "in", .Grade = "11"},
                {.WordId = "2", .Word = "on", .Grade = "11"},
                {.WordId = "3", .Word = "at", .Grade = "11"},
                {.WordId = "4", .Word = "apple", .Grade = "1", .Freq = "1"},
                {.WordId = "5", .Word = "bed", .Grade = "2"}});
    // Four numbers for shuffles of three: each shuffle of the same scope starts elsewhere.
    os::FixedRandom fixed({2, 1, 0, 0});
    auto d = open();
    auto first = headwords(d->courseArrForTesting());
    EXPECT_EQ(first, (std::vector<std::string>{"at", "in", "on"}));

    // The word book while it holds no id.
    scope(*d, 4);
    EXPECT_EQ(toast(), "您收藏的单词数为0，不能选择该项");
    EXPECT_EQ(d->lab_optionForTesting()->text(), "必备单词");
    EXPECT_EQ(marked(*d), "1");
    EXPECT_EQ(headwords(d->courseArrForTesting()), first);

    scope(*d, 1);
    EXPECT_NE(headwords(d->courseArrForTesting()), first) << "the same scope again is shuffled again";
    struct Case {
        int tag;
        const char* label;
        std::vector<std::string> words;
    };
    setBook({"5", "4"});
    for (auto c :
         {Case{2, "高频词库", {"apple"}}, Case{3, "大纲词库", {"apple", "bed"}}, Case{4, "单词本", {"apple", "bed"}}}) {
        SCOPED_TRACE(c.label);
        scope(*d, c.tag);
        EXPECT_EQ(d->lab_optionForTesting()->text(), c.label);
        EXPECT_EQ(marked(*d), std::to_string(c.tag));
        auto got = headwords(d->courseArrForTesting());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.words);
        EXPECT_EQ(d->wordIndexForTesting(), 0);
    }
}

TEST_F(WordMemoryTest, TheCardStaysUntilTheNextStepAndStarAndReadActOnIt) {
    writeWords({{.WordId = "1", .Word = "in", .Grade = "11"},
                {.WordId = "2", .Word = "on", .Grade = "11"},
                {.WordId = "3", .Word = "apple", .Grade = "2"}});
    os::FixedRandom fixed({0});
    auto d = open();

    // Before the first step (the hint covers the card; the actions still have their word): the
    // first word of the order.
    d->favoriteAction();
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"1"});
    EXPECT_EQ(toast(), WordBook::kAdded);
    d->readWord();
    EXPECT_TRUE(d->fliteEngineForTesting()->audioPlayer());

    step(*d);
    reveal(*d);
    step(*d);
    EXPECT_EQ(shown(*d), "on");
    scope(*d, 3);
    EXPECT_EQ(shown(*d), "on") << "the card keeps its word";
    EXPECT_EQ(d->shownWordForTesting()->word, "on");
    t::tap(*d->cardForTesting()->btn_favorite());
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"1", "2"})) << "the star acts on the word on the card";
    reveal(*d);
    step(*d);
    EXPECT_EQ(shown(*d), "apple") << "the first word of the new scope";

    // The last word of the round, after its reveal.
    reveal(*d);
    t::tap(*d->cardForTesting()->btn_favorite());
    EXPECT_EQ(WordBook::ids(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(WordMemoryTest, EmptyScopes) {
    writeWords({{.WordId = "1", .Word = "apple", .Grade = "2"}});
    auto d = open();  // no essential words
    EXPECT_TRUE(t::isVisible(*d->lab_unWordForTesting()));
    EXPECT_FALSE(t::isVisible(*d->lab_haveWordForTesting()));
    step(*d);
    EXPECT_EQ(toast(), "单词数组为空");
    EXPECT_TRUE(t::isVisible(*d->hintViewForTesting()));

    // A book whose ids match no word: accepted, and empty.
    setBook({"stale"});
    t::wait(2);
    scope(*d, 4);
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(d->lab_optionForTesting()->text(), "单词本");
    EXPECT_TRUE(d->courseArrForTesting().empty());
    d->favoriteAction();
    d->readWord();
    EXPECT_EQ(WordBook::ids(), std::vector<std::string>{"stale"}) << "nothing to act on";
    EXPECT_FALSE(d->fliteEngineForTesting()->audioPlayer());
    step(*d);
    EXPECT_EQ(toast(), "单词数组为空");
}

}  // namespace
