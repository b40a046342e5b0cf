// Building notes and their reply threads from a page of note items, against the sample bank.
#include "records/notes/NoteBuilder.h"
#include "tests/practice/PracticeFixture.h"

namespace {

using os::Value;

// Every item defaults to question 11, which the sample bank holds; a note whose AllTestID the bank
// lacks is dropped by the builder, as the 999 case below shows.
Value item(std::int64_t id, std::int64_t uid, const char* name, const char* text, std::int64_t aid = 11) {
    return Value::object({{"ID", id},
                          {"UID", uid},
                          {"UserName", name},
                          {"UserNoteContent", text},
                          {"NoteTime", "2014-04-01 09:00:00"},
                          {"AllTestID", aid},
                          {"Caption", "综合英语"}});
}

// "id author [reply...]", each reply "RID>replyID@belongID:replyName" ("?" for an unset name).
std::string describe(const Note& n) {
    // An unset optional prints "?", so in the expected strings an unset reply name differs from an
    // empty one, which prints nothing after the colon.
    auto name = [](const std::optional<std::string>& s) { return s ? *s : std::string("?"); };
    std::string out = std::to_string(n.NID) + " " + name(n.userName) + " [";
    for (size_t i = 0; i < n.replyArray.size(); ++i) {
        const Reply& r = n.replyArray[i];
        out += (i ? " " : "") + std::to_string(r.RID) + ">" + std::to_string(r.replyID) + "@" + std::to_string(r.belongID) +
               ":" + name(r.replyName);
    }
    return out + "]";
}

// SetUp installs the sample bank after the base set-up, so the builder can check each note's
// question against it.
class NoteBuilderTest : public practicetest::PracticeTest {
protected:
    void SetUp() override {
        PracticeTest::SetUp();
        installSampleBank();
    }
    // The user defaults to 1001, so items with UID 1001 or 0 count as the user's own and show "我"
    // as their author.
    static std::vector<std::string> build(const Value& items, std::optional<std::int64_t> user = 1001) {
        std::vector<std::string> out;
        for (const auto& n : NoteBuilder::getNoteArr(items, 2, user)) out.push_back(describe(n));
        return out;
    }
};

TEST_F(NoteBuilderTest, PagesBecomeNotesWithTheirThreads) {
    struct Case {
        const char* name;
        Value items;
        std::vector<std::string> notes;
        std::optional<std::int64_t> user = 1001;
    };
    // Reading the first case: 601 is by 1001, so it shows "我". 602 and 605 answer 601 directly and
    // carry an empty name. 603 answers 602, so it carries 602's author and still belongs to 601,
    // two levels down. 612 has no marker and stands as its own note with no replies.
    const Case cases[] = {
        {.name = "page order; replies before and after their parents; a reply two levels down",
         .items = Value::array({item(603, 1002, "阿诚", "ReplyID:602|同意"), item(601, 1001, "小林", "定语从句"),
                                item(602, 1003, "演示用户", "ReplyID:601|逗号后"), item(612, 1002, "阿诚", "先行词"),
                                item(605, 1003, "演示用户", "ReplyID:601|又一条")}),
         .notes = {"601 我 [605>601@601: 603>602@601:演示用户 602>601@601:]", "612 阿诚 []"}},
        {.name = "the marker in other letter cases, without a bar, and in the middle",
         .items = Value::array({item(601, 1002, "阿诚", "笔记"), item(611, 1002, "阿诚", "replyid:601|小写"),
                                item(612, 1002, "阿诚", "RePlYiD:601"), item(610, 1002, "阿诚", "中间 ReplyID:601|不是回复")}),
         .notes = {"601 阿诚 [612>601@601: 611>601@601:]", "610 阿诚 []"}},
        {.name = "a reply naming itself and two naming each other end; they root no listed note",
         .items = Value::array({item(601, 1002, "阿诚", "笔记"), item(604, 1003, "演示用户", "ReplyID:604|自己"),
                                item(605, 1002, "阿诚", "ReplyID:606|甲"), item(606, 1003, "演示用户", "ReplyID:605|乙")}),
         .notes = {"601 阿诚 []"}},
        {.name = "own by UID 0 or the user's id, never by name; a reply names whom it answers",
         .items = Value::array({item(701, 0, "别人", "零"), item(702, 1001, "小林", "自己"),
                                item(703, 1002, "小林", "同名的别人"), item(704, 1002, "阿诚", "ReplyID:701|x"),
                                item(705, 1002, "阿诚", "ReplyID:704|y")}),
         .notes = {"701 我 [704>701@701: 705>704@701:阿诚]", "702 我 []", "703 小林 []"}},
        {.name = "nobody signed in: only UID 0 is own",
         .items = Value::array({item(701, 0, "别人", "零"), item(702, 1001, "小林", "自己")}),
         .notes = {"701 我 []", "702 小林 []"},
         .user = std::nullopt},
        {.name = "notes on a question the bank lacks are left out, the user's own too",
         .items = Value::array({item(614, 1001, "小林", "不在题库", 999), item(601, 1002, "阿诚", "在", 11)}),
         .notes = {"601 阿诚 []"}},
        {.name = "a page of replies only", .items = Value::array({item(602, 1003, "演示用户", "ReplyID:601|x")}), .notes = {}},
        {.name = "an empty page", .items = Value::array(), .notes = {}},
        {.name = "no list", .items = Value::object({{"ID", 1}}), .notes = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the fourth case, 701 is own through UID 0 although named otherwise, and 703 shares
        // the user's name but not the id, so it keeps its name. 705 answers 704 and so names 阿诚,
        // the author of 704, while belonging to the root 701.
        EXPECT_EQ(build(c.items, c.user), c.notes);
    }
}

TEST_F(NoteBuilderTest, RepliesKeepTheirPartsAndCyclesEnd) {
    std::vector<NoteItem> replies;
    for (const auto& v : {item(602, 1003, "演示用户", "ReplyID:601|逗号|后"), item(604, 1003, "演示用户", "ReplyID:604|自己"),
                          item(605, 1002, "阿诚", "ReplyID:606|甲"), item(606, 1003, "演示用户", "ReplyID:605|乙"),
                          item(607, 1002, "阿诚", "replyID:abc|不是数字"), item(608, 1002, "阿诚", "ReplyID:")})
        replies.push_back(NoteItem::from(v));
    // The same list serves as the replies and as the page their names are looked up in, with page
    // index 4 and user 1001; the page does not hold 601.
    auto out = NoteBuilder::setReplyArr(replies, replies, 4, 1001);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].replyStr, "逗号|后") << "split at the first bar";
    EXPECT_EQ(out[0].belongID, 601);
    EXPECT_FALSE(out[0].replyName) << "601 is not on the page";
    EXPECT_EQ(out[0].indexPage, 4);
    EXPECT_EQ(out[1].belongID, 604) << "names itself";
    EXPECT_EQ(out[1].replyName, "演示用户");
    // Following 605 leads to 606 and back again, and following 606 leads to 605 and back again,
    // yet each ends with itself as belongID, so neither walk runs forever.
    EXPECT_EQ(out[2].belongID, 605) << "606 answers 605, which answers 606 again";
    EXPECT_EQ(out[3].belongID, 606);
    // A marker whose id is not a number, or is empty, leaves replyID at 0; the empty marker also
    // leaves an empty text.
    EXPECT_EQ(out[4].replyID, 0);
    EXPECT_EQ(out[5].replyID, 0);
    EXPECT_EQ(out[5].replyStr, "");
}

// A reply names any id it likes and the server picks the page size: a page built as a long chain
// of replies, each answering the one before, beside many notes with a reply each, is built in one
// pass over its threads (walking the chain again for each reply, or every reply again for each
// note, takes minutes at this size).
TEST_F(NoteBuilderTest, ALongChainAndManyThreadsAreBuiltWhole) {
    // The page holds 1 + 20000 + 2 × 3000 = 26001 items.
    constexpr std::int64_t kChain = 20000, kNotes = 3000;
    Value items = Value::array({item(601, 1002, "阿诚", "笔记")});
    for (std::int64_t k = 0; k < kChain; ++k) {
        // Reply k answers 601 when k is 0, and otherwise answers reply 10000 + k - 1; for example,
        // 10005 answers 10004.
        std::string text = "ReplyID:" + std::to_string(k == 0 ? 601 : 10000 + k - 1) + "|x";
        // The authors alternate: even k is 1001, the signed-in user, and odd k is 1003.
        items.push_back(item(10000 + k, k % 2 ? 1003 : 1001, k % 2 ? "演示用户" : "小林", text.c_str()));
    }
    for (std::int64_t k = 0; k < kNotes; ++k) {
        items.push_back(item(100000 + k, 1002, "阿诚", "又一条"));
        std::string text = "ReplyID:" + std::to_string(100000 + k) + "|y";
        items.push_back(item(200000 + k, 1003, "演示用户", text.c_str()));
    }
    auto notes = NoteBuilder::getNoteArr(items, 1, 1001);
    // Only 601 and the 3000 plain notes become notes; every chain reply folds into 601's thread.
    ASSERT_EQ(notes.size(), static_cast<size_t>(1 + kNotes));
    const auto& chain = notes[0].replyArray;
    ASSERT_EQ(chain.size(), static_cast<size_t>(kChain));
    EXPECT_EQ(chain[0].RID, 10000);
    EXPECT_EQ(chain[0].replyName, "") << "the direct reply";
    for (std::int64_t k = 1; k < kChain; ++k) {
        const Reply& r = chain[static_cast<size_t>(k)];
        ASSERT_EQ(r.RID, 10000 + k) << "page order";
        ASSERT_EQ(r.replyID, 10000 + k - 1);
        ASSERT_EQ(r.belongID, 601) << "the chain's root, " << k << " levels down";
        // Reply k answers reply k-1. When k is odd, k-1 is even, so its author is 1001 and the
        // name is "我". For example, k = 3 answers 10002, which is by 1001. For even k the answered
        // author is 1003.
        ASSERT_EQ(r.replyName, k % 2 ? "我" : "演示用户") << "the author of the reply answered";
    }
    for (std::int64_t k = 0; k < kNotes; ++k) {
        const Note& n = notes[static_cast<size_t>(1 + k)];
        // The plain notes follow 601 in page order, each holding only its own reply.
        ASSERT_EQ(n.NID, 100000 + k);
        ASSERT_EQ(n.replyArray.size(), 1u);
        ASSERT_EQ(n.replyArray[0].RID, 200000 + k);
    }
}

// Item 0 gives its numbers as strings, and item 1 has nothing but its question; the last two items
// are not objects at all.
TEST_F(NoteBuilderTest, MalformedItemsGiveZerosAndUnsetTexts) {
    Value items = Value::array({Value::object({{"ID", "701"}, {"AllTestID", "11"}, {"UID", "1002"}, {"NoteTime", "昨天"}}),
                                Value::object({{"AllTestID", 11}}), Value("not an object"), Value::null()});
    auto notes = NoteBuilder::getNoteArr(items, 1, 1001);
    // The string item and the null item carry no AllTestID that the bank holds.
    ASSERT_EQ(notes.size(), 2u) << "the items without a question in the bank are dropped";
    EXPECT_EQ(notes[0].NID, 701);
    EXPECT_EQ(notes[0].userID, 1002);
    // Missing texts stay unset rather than empty, and an unparseable time is kept as given.
    EXPECT_FALSE(notes[0].noteStr);
    EXPECT_FALSE(notes[0].userName);
    EXPECT_EQ(notes[0].noteTime, "昨天");
    EXPECT_EQ(notes[1].NID, 0);
    // Item 1 has no UID, which reads as 0, and UID 0 counts as own.
    EXPECT_EQ(notes[1].userName, "我") << "a missing UID reads 0";
}

}  // namespace
