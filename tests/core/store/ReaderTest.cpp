/*
 * Tests how the store's DAOs read a question bank that the bank maker wrote. The cases cover which
 * rows decipher for each bank Version, PID and prefix, and where the content key comes from. They
 * also cover how a broken row is skipped, how id lists are split under a parameter limit, what
 * happens with no bank or no subject, and whether the sample banks match an independent reader.
 * Each test installs a bank through the StoreTest fixture and may damage the file directly with
 * os::Database. It then reads only through TestDAO, ChapterDAO, ExamGuideDAO, TeachHandoutDAO or
 * BaseDAO, so the results show what callers of those DAOs see.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "core/store/ChapterDAO.h"
#include "core/store/ExamGuideDAO.h"
#include "core/store/TeachHandoutDAO.h"
#include "core/store/TestDAO.h"
#include "tests/core/store/StoreFixture.h"
#include "tests/tools/BankReader.h"

namespace storetest {
namespace {

using ReaderTest = StoreTest;

// Takes its argument by value and returns a sorted copy, so a comparison ignores the order in
// which the DAO happened to return rows; used wherever that order is not under test.
std::vector<std::int64_t> sorted(std::vector<std::int64_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(ReaderTest, DeciphersByVersionPidAndPrefix) {
    // pid and prefixed say how each row is written into the bank; read says whether the DAO must
    // return it.
    struct Case {
        std::optional<std::int64_t> pid;
        bool prefixed;
        bool read;
    };
    // aid = index + 1
    const Case rows[] = {
        {std::nullopt, false, true},  // written by the full bank
        {std::nullopt, true, false},  // a prefix is only looked for on rows a patch wrote
        {2, true, true},              // written by a patch
        {2, false, true},             // PID set, no prefix: the whole text deciphers
    };
    // The same four rows are tried under Versions 3, 2 and 4, and the expected ids do not change
    // with the version.
    for (int version : {3, 2, 4}) {
        SCOPED_TRACE("Version " + std::to_string(version));
        std::vector<bankmaker::QuestionRow> bankRows;
        std::vector<std::int64_t> expected;
        for (size_t i = 0; i < std::size(rows); ++i) {
            auto aid = static_cast<std::int64_t>(i + 1);
            // Sealed under kKey, the key that bankOf also puts into the version record, so only
            // the prefix and the PID decide whether a row reads.
            std::string content = seal(question(aid).toJson());
            // The prefix goes in front of the ciphertext, outside the seal, so a reader must strip
            // it before deciphering.
            bankRows.push_back(row(aid, rows[i].prefixed ? "B0002" + content : content, rows[i].pid));
            if (rows[i].read) expected.push_back(aid);
        }
        installBank(bankOf(bankRows, version));
        // Every row from row() has type ATEST, so the type filter keeps all four and only the
        // deciphering decides which come back.
        auto list = TestDAO().getTestListWithType("ATEST", "1,2,3,4");
        EXPECT_EQ(sorted(aidsOf(list)), expected);
        // Each returned question must equal the object that was sealed, so deciphering and parsing
        // give back the same JSON.
        for (const auto& q : list) EXPECT_EQ(q, question(q["AID"].intValue()));
    }
}

TEST_F(ReaderTest, ContentKeyComesFromTheFirstVersionRecord) {
    const std::string longKey = "LongerThanEight";
    struct Case {
        const char* name;
        int version;
        std::string key;  // the content key the Time holds
        // Runs on the installed bank file before any read, to change or remove the version
        // records.
        std::function<void(os::Database&)> alter;
        // The key getDBTime must return, or none; it also decides whether the single sealed row
        // can be read (see the last check).
        std::optional<std::string> expected;
    };
    // Leaves the written bank as it is.
    auto none = [](os::Database&) {};
    const Case cases[] = {
        {"Version 3: the V3 record key on Time without its prefix", 3, kKey, none, kKey},
        {"Version 2: the other record key on the whole Time", 2, kKey, none, kKey},
        {"Version 4 likewise", 4, kKey, none, kKey},
        {"a key longer than eight bytes stays whole", 3, longKey, none, longKey},
        {"a Version that is no number counts as 0", 2, kKey,
         [](os::Database& d) { d.execute("update DBVersion set Version='abc'"); }, kKey},
        {"a key of five bytes is no key", 3, "short", none, std::nullopt},
        {"no version row", 3, kKey, [](os::Database& d) { d.execute("delete from DBVersion"); }, std::nullopt},
        {"Time NULL", 3, kKey, [](os::Database& d) { d.execute("update DBVersion set Time=NULL"); }, std::nullopt},
        {"Version 3 with a Time under five characters", 3, kKey,
         [](os::Database& d) { d.execute("update DBVersion set Time='K3v7'"); }, std::nullopt},
        {"a Version 3 Time read as Version 2", 3, kKey, [](os::Database& d) { d.execute("update DBVersion set Version=2"); },
         std::nullopt},
        {"only the first row counts", 3, kKey,
         [](os::Database& d) {
             // The first record's Time becomes unreadable, and a valid Version 2 record is added
             // behind it; the expected none shows that the second record is never consulted.
             d.execute("update DBVersion set Time='garbage'");
             d.execute("insert into DBVersion(Version,Time,BatchID) values(2,?,2)",
                       {bankmaker::versionTime(kKey, 2, "").value()});
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is sealed with c.key only when that key has at least eight bytes, otherwise with
        // kKey, so the five-byte case still has a row while its version record carries the short
        // key.
        std::string sealWith = c.key.size() >= 8 ? c.key : kKey;
        auto bank = bankOf({sealedRow(1, sealWith)}, c.version, c.key);
        installBank(bank);
        {
            // The handle lives only inside this block, so it is closed before the DAOs open the
            // file.
            auto db = os::Database::open(bankPath(), os::Database::Mode::ReadWrite);
            ASSERT_TRUE(db);
            c.alter(*db);
        }
        EXPECT_EQ(BaseDAO().getDBTime(0), c.expected);
        // Exactly one row is read when a key was found and none when not, which ties reading the
        // questions to the key lookup.
        EXPECT_EQ(TestDAO().getTestListWithType("ATEST", "1").size(), c.expected ? 1u : 0u);
    }
}

TEST_F(ReaderTest, RowThatDoesNotDecipherOrParseIsSkippedAlone) {
    std::string padded = question(7).toJson();
    // For example a JSON text of 100 bytes becomes (100/8+2)*8 = 112 bytes, 12 NULs, and one of 96
    // bytes also becomes 112, 16 NULs. Row 7 must still read, so trailing NULs after the JSON are
    // tolerated.
    padded.resize((padded.size() / 8 + 2) * 8, '\0');  // at least one whole block of NULs
    // Rows 2 to 6 and 8 each fail at a different step: Base64 decoding, block length, UTF-8, JSON,
    // the key, and JSON cut short.
    installBank(bankOf({
        sealedRow(1),
        row(2, "not Base64 at all!"),
        row(3, "aGVsbG8="),                                                // five bytes: no whole block
        row(4, seal(std::string("\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 8))),  // not UTF-8
        row(5, seal("this is no JSON")),
        row(6, seal(question(6).toJson(), "OtherKey")),  // another bank's key
        row(7, seal(padded)),
        row(8, seal(R"({"AID":8,"Title":"cut)")),
    }));
    {
        auto db = os::Database::open(bankPath(), os::Database::Mode::ReadWrite);
        // Row 9 is inserted by hand because row() always stores a content string; this one is NULL
        // and has a PID.
        db->execute("insert into Test(AID, PID, TestContent) values(9, 3, NULL)");
    }
    auto list = TestDAO().getTestListWithType("ATEST", "1,2,3,4,5,6,7,8,9");
    // Only rows 1 and 7 survive, and they survive beside the broken rows, so one bad row does not
    // empty the whole list.
    EXPECT_EQ(sorted(aidsOf(list)), (std::vector<std::int64_t>{1, 7}));
}

TEST_F(ReaderTest, IdListsSplitAtTheParameterLimit) {
    std::vector<bankmaker::QuestionRow> rows;
    // Rows go up to 1600, so the ids beyond the 1,500 list exist and the single id 1600 can be
    // found.
    for (std::int64_t aid = 1; aid <= 1600; ++aid) rows.push_back(sealedRow(aid));
    installBank(bankOf(std::move(rows)));
    // Statements past the limit fail outright, so all 1,500 rows come back only when split.
    BaseDAO::setParameterLimitForTesting(999);

    // Builds "1,2,...,1500". Under a limit of 999 this needs two statements, one of 999 ids and
    // one of 501.
    std::string fifteenHundred;
    std::vector<std::int64_t> all;
    for (std::int64_t aid = 1; aid <= 1500; ++aid) {
        fifteenHundred += (aid > 1 ? "," : "") + std::to_string(aid);
        all.push_back(aid);
    }
    struct Case {
        const char* name;
        std::string ids;
        std::vector<std::int64_t> expected;
    };
    // Blanks are trimmed, repeats collapse and absent ids are dropped. An empty token, a
    // non-integer, a decimal or an overflowing id rejects the whole list, which then gives
    // nothing.
    const Case cases[] = {
        {"1,500 ids in two statements", fifteenHundred, all},
        {"a repeated id is read once", "5, 5 ,7,5", {5, 7}},
        {"absent ids are left out", "3,99999,-4", {3}},
        {"blanks around ids", " 12\t,\n13 ", {12, 13}},
        {"a single id", "1600", {1600}},
        {"empty list", "", {}},
        {"an empty token spoils the list", "1,,2", {}},
        {"a token that is no integer spoils the list", "1,x", {}},
        {"a decimal spoils the list", "1.5", {}},
        {"an id past the integer range spoils the list", "1,99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sorted, because the order across the split statements is not what this case checks.
        EXPECT_EQ(sorted(aidsOf(TestDAO().getTestListWithType("ATEST", c.ids))), c.expected);
    }
    // The bank's order for the statement, not the list's.
    EXPECT_EQ(aidsOf(TestDAO().getTestListWithType("ATEST", "30,10,20")), (std::vector<std::int64_t>{10, 20, 30}));
}

TEST_F(ReaderTest, WithoutBankOrSubjectEverythingIsEmptyAndNoFileIsMade) {
    // The first pass keeps the subject chosen in SetUp but has no bank file. The second removes
    // the stored subject, and that removal also holds for the checks after the loop.
    for (bool subject : {true, false}) {
        SCOPED_TRACE(subject ? "no bank file" : "no subject");
        if (!subject) os::UserDefaults::standardUserDefaults().removeObjectForKey("saveAppName");
        EXPECT_TRUE(TestDAO().getTestListWithType("ATEST", "1,2").empty());
        EXPECT_TRUE(ChapterDAO().getChapterList().isNone());
        EXPECT_TRUE(ExamGuideDAO().getExamGuideList().isNone());
        EXPECT_TRUE(ExamGuideDAO().getExamGuideContent("考试简介").isNone());
        EXPECT_TRUE(TeachHandoutDAO().getTeachHandoutList().empty());
        EXPECT_FALSE(BaseDAO().getDBTime(0));
    }
    // Chooses the subject again so that bankPath() can be derived, then shows that none of the
    // reads above created the bank file.
    choose("quenlowcore");
    EXPECT_FALSE(fs::exists(bankPath()));
}

// The maker's banks as they stand after their last batch: Version 3 with patched, prefixed rows,
// and Version 2. Checked against the independent reader of the tool tests.
TEST_F(ReaderTest, SampleBanksReadBackWhole) {
    // server.json lists each subject's questions and chapters, and it is what the expected ids and
    // documents are checked against.
    auto manifest = Value::parseJson(readFile(sampleDir() / "server.json")).value();
    for (const char* value : {"quenlowcore", "quenlowlisten"}) {
        SCOPED_TRACE(value);
        choose(value);
        // Copies the maker's prebuilt bank over the bank path, replacing any file already there.
        installSampleBank(value);
        std::string ids;
        std::set<std::int64_t> expected;
        for (const auto& q : manifest["subjects"][value]["questions"].items()) {
            // Builds the id list from the manifest's AIDs in manifest order, separated by commas.
            ids += (ids.empty() ? "" : ",") + q["AID"].stringValue();
            expected.insert(q["AID"].intValue());
        }
        ASSERT_FALSE(expected.empty());
        auto list = TestDAO().getTestListWithType("ATEST", ids);
        auto aids = aidsOf(list);
        EXPECT_EQ(std::set<std::int64_t>(aids.begin(), aids.end()), expected);
        // Together with the set comparison, the equal sizes show that no AID is returned twice.
        EXPECT_EQ(aids.size(), expected.size());

        auto db = os::Database::open(bankPath(), os::Database::Mode::ReadOnly).value();
        // The key found by the independent reader must equal the one BaseDAO finds in the version
        // record.
        auto key = banktest::contentKey(db).value();
        EXPECT_EQ(BaseDAO().getDBTime(0), key);
        std::map<std::int64_t, Value> independent;
        auto rows = db.query("select * from Test").value();
        // Deciphers every Test row with the independent reader, keyed by AID, so each question the
        // DAO returns can be compared field for field.
        for (const auto& r : rows) independent[r.integer("AID")] = banktest::question(r, key).value();
        for (const auto& q : list) EXPECT_EQ(q, independent[q["AID"].intValue()]);
    }
}

TEST_F(ReaderTest, StoredDocumentsAndHandouts) {
    installSampleBank("quenlowcore");
    auto manifest = Value::parseJson(readFile(sampleDir() / "server.json")).value();

    auto tree = ChapterDAO().getChapterList();
    // The Body of the stored chapter list must equal the chapters in the manifest.
    EXPECT_EQ(tree["Body"], manifest["subjects"]["quenlowcore"]["chapters"]);
    // The first parsed node's ID must match the manifest's first chapter ID, read as a string.
    auto nodes = ChapterTreeNode::listFromValue(tree["Body"]);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front().ID, manifest["subjects"]["quenlowcore"]["chapters"].at(0)["ID"].stringValue());

    auto guide = ExamGuideDAO().getExamGuideList();
    ASSERT_TRUE(guide["Body"].isArray());
    EXPECT_EQ(guide["Body"].at(0)["Title"].stringValue(), "考试简介");
    EXPECT_TRUE(ExamGuideDAO().getExamGuideContent("考试简介")["Body"].isString());
    // A title that names no stored page gives None rather than an empty body.
    EXPECT_TRUE(ExamGuideDAO().getExamGuideContent("no such page").isNone());

    // The handout with an empty Teachfile is not listed; the others come in table order.
    auto handouts = TeachHandoutDAO().getTeachHandoutList();
    std::vector<std::string> names;
    for (const auto& h : handouts) {
        // "?" stands for a handout without a chapter name and would make the name list fail.
        names.push_back(h.chapter.value_or("?"));
        EXPECT_FALSE(h.techFile.value_or("").empty());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"名词与冠词", "动词时态", "句子翻译"}));
    EXPECT_EQ(handouts.front().CptID, "101");

    // A stored document that does not parse is nothing.
    {
        auto db = os::Database::open(bankPath(), os::Database::Mode::ReadWrite);
        // Cuts the stored ChapterList document to text that cannot be parsed; the DAO then returns
        // None, not a partial tree.
        db->execute("update OtherContent set Content='{\"Body\": [' where KeyWord='ChapterList'");
    }
    EXPECT_TRUE(ChapterDAO().getChapterList().isNone());
}

}  // namespace
}  // namespace storetest
