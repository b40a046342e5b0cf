/*
 * Exercises the question-bank update path. BankUpdater::replaceBank installs a whole downloaded
 * bank only after isUsableBank accepts it, and BankUpdater::applyPatch moves a patch's version
 * rows, deletions, questions and auxiliary content into the bank; each test reads the result back
 * through the DAOs or raw SQL. PatchTest adds helpers on StoreTest that write patches into the
 * update download folder, build sealed question rows carrying a batch tag, and list stray files
 * beside the bank. Refusal cases require the bank file to stay byte for byte unchanged and no
 * temporary files to be left. The lower-level DAO steps are also driven directly against a working
 * copy.
 */
#include <cstdio>
#include <functional>
#include <map>

#include "core/store/BankUpdater.h"
#include "core/store/ChapterDAO.h"
#include "core/store/DBVersionDAO.h"
#include "core/store/OtherContentDAO.h"
#include "core/store/TestAlterDAO.h"
#include "core/store/TestDAO.h"
#include "platform/os/Log.h"
#include "platform/os/Zip.h"
#include "tests/core/store/StoreFixture.h"

namespace storetest {
namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Helpers shared by the patch tests; the bank, its key and the row builders come from StoreTest.
class PatchTest : public StoreTest {
protected:
    // value() takes the fixture's update download folder as present; patches and candidate banks
    // are written there.
    static fs::path downloadDir() { return QBHelper::downloadCacheDirectoryUpdate().value(); }

    // Uses EXPECT rather than ASSERT so the helper can still return the path; a failed write
    // reports the error text and the caller goes on.
    static fs::path writePatch(const std::string& name, const bankmaker::Patch& patch) {
        fs::path path = downloadDir() / name;
        std::string error;
        EXPECT_TRUE(bankmaker::writePatch(path, patch, &error)) << error;
        return path;
    }

    // Content is a five-character batch tag followed by the sealed question JSON; batch 7 gives
    // "B0007". prefix[8] holds the tag and its NUL with room to spare. PID is left empty, and the
    // tests expect the patch step to fill it.
    static bankmaker::QuestionRow patchRow(std::int64_t aid, const std::string& guid, std::int64_t batch,
                                           const std::string& title) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "B%04d", static_cast<int>(batch));
        return {aid, guid, "ATEST", aid, std::nullopt, batch, prefix + seal(question(aid, title).toJson())};
    }

    // Builds the stepInfo object that updateMaxBatchid reads: updateItem.max_batchid set to the
    // given batch.
    static Value step(std::int64_t maxBatch) {
        return Value::object({{"updateItem", Value::object({{"max_batchid", maxBatch}})}});
    }

    // AIDs go in as one comma-separated string; AIDs not found are absent from the map, so its
    // size counts the questions that survive.
    static std::map<std::int64_t, std::string> titles(const std::string& ids) {
        std::map<std::int64_t, std::string> out;
        for (const auto& q : TestDAO().getTestListWithType("ATEST", ids)) out[q["AID"].intValue()] = q["Title"].str();
        return out;
    }

    // Files beside the bank other than the bank itself.
    static std::vector<std::string> strays() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(bankPath().parent_path()))
            if (e.path() != bankPath()) out.push_back(e.path().filename().string());
        return out;
    }
};

// The sample subject's four batches as the update screen installs them: the full bank, a patch
// file, pictures (nothing for the bank), a patch inside a zip; then the batch raise. The result
// must be the bank the maker says a device holds after the last batch.
TEST_F(PatchTest, SampleUpdateRunEndsAtTheMakersFinalBank) {
    fs::path packages = sampleDir() / "packages" / "quenlowcore";
    ASSERT_TRUE(os::Zip::extract(packages / "quenlowcore_1_full.zip", downloadDir()));
    // replaceBank checks and installs the extracted full bank; after it the bank reports batch 1.
    ASSERT_TRUE(BankUpdater::replaceBank((downloadDir() / "quenlowcore.db").string()));
    EXPECT_EQ(DBVersionDAO().getMaxBatchID(), 1);

    fs::copy_file(packages / "quenlowcore_2_patch.db", downloadDir() / "quenlowcore_2_patch.db");
    ASSERT_TRUE(BankUpdater::applyPatch((downloadDir() / "quenlowcore_2_patch.db").string()));
    // The zipped patch is unpacked into the image packet folder, and its database is applied from
    // there.
    fs::path packet = QBHelper::downloadUpdateDBImagePacket().value();
    ASSERT_TRUE(os::Zip::extract(packages / "quenlowcore_4_patch.zip", packet));
    ASSERT_TRUE(BankUpdater::applyPatch((packet / "第4批补丁.db").string()));
    // Applying patches does not raise the batch; this step does, as the last update step would,
    // and takes it to 4.
    DBVersionDAO().updateMaxBatchid(step(4));
    EXPECT_EQ(DBVersionDAO().getMaxBatchID(), 4);

    fs::path final = sampleDir() / "banks" / "quenlowcore.db";
    // Compares the chosen columns of each table with the maker's final bank. The non-empty check
    // stops two empty results from passing as equal.
    for (const char* sql : {"select AID, GUID, Type, ID, PID, TestContent from Test order by AID",
                            "select ID, Type, TID, KeyWord, Content from OtherContent order by ID",
                            "select ID, Version, Time, BatchID from DBVersion order by ID", "select * from Chapter"}) {
        auto ours = rowsOf(bankPath(), sql);
        EXPECT_FALSE(ours.empty()) << sql;
        EXPECT_EQ(ours, rowsOf(final, sql)) << sql;
    }
    // Deleted (3, 12, 52), deleted and written again (13), changed by both patches' batches (5, 65).
    auto read = titles("3,5,12,13,52,65");
    // Of the six AIDs asked for, only 5, 13 and 65 may remain.
    EXPECT_EQ(read.size(), 3u);
    EXPECT_TRUE(read.count(5) && read.count(13) && read.count(65));
}

TEST_F(PatchTest, PatchAddsChangesDeletesAndReplacesDocumentsTwiceInOneRun) {
    // The starting bank has five sealed questions plus one TestInfo row that the patch must
    // replace.
    auto bank = bankOf({sealedRow(1), sealedRow(2), sealedRow(3), sealedRow(4), sealedRow(5)});
    bank.otherContent.push_back({2, "TestInfo", 2, "TestInfoList", R"({"Body":[]})"});
    installBank(bank);

    bankmaker::Patch patch;
    patch.versions = {versionRow(3, kKey, 7)};
    // AID 2 is only deleted. AID 4 is deleted and then written again from questions, so deletions
    // must run before questions go in, or 4 would vanish.
    patch.deleteAids = {2, 4};
    patch.questions = {patchRow(1, "g'1", 7, "It's changed"),  // a change: PID becomes the patch's batch
                       patchRow(4, "g4b", 6, "back again"),    // deleted first, then added with its own batch
                       patchRow(9, "g9", 5, "new")};           // an addition with its own batch
    // Auxiliary content is replaced wholesale: the old TestInfo row must go, and the chapter list
    // must come from this new row.
    patch.otherContent = {{5, "Chapter", 1, "ChapterList", R"({"Body":[{"ID":8,"Name":"Eight","Total":1}]})"}};
    fs::path file = writePatch("p7.db", patch);

    ASSERT_TRUE(BankUpdater::applyPatch(file.string()));
    // Changed AID 1 takes PID 7 from the patch's batch. Re-added 4 and new 9 keep their own
    // batches, 6 and 5. Untouched 3 and 5 keep NULL.
    EXPECT_EQ(
        rowsOf(bankPath(), "select AID, GUID, PID from Test order by AID"),
        (Rows{{"1", "g'1", "7"}, {"3", "g3", std::nullopt}, {"4", "g4b", "6"}, {"5", "g5", std::nullopt}, {"9", "g9", "5"}}));
    EXPECT_EQ(titles("1,2,3,4,5,9"),
              (std::map<std::int64_t, std::string>{
                  {1, "It's changed"}, {3, "Question 3"}, {4, "back again"}, {5, "Question 5"}, {9, "new"}}));
    EXPECT_EQ(rowsOf(bankPath(), "select ID, KeyWord from OtherContent"), (Rows{{"5", "ChapterList"}}));
    EXPECT_EQ(ChapterDAO().getChapterList()["Body"].at(0)["Name"].str(), "Eight");
    // The patch's version row is appended after the bank's own, giving batches 1 and 7, so the
    // highest is 7.
    EXPECT_EQ(rowsOf(bankPath(), "select BatchID from DBVersion order by ID"), (Rows{{"1"}, {"7"}}));
    EXPECT_EQ(DBVersionDAO().getMaxBatchID(), 7);

    // Again, on a fresh copy of the patched bank: 9 now exists, so it is changed and takes the
    // patch's batch; 4 is deleted and added once more.
    ASSERT_TRUE(BankUpdater::applyPatch(file.string()));
    EXPECT_EQ(rowsOf(bankPath(), "select AID, PID from Test order by AID"),
              (Rows{{"1", "7"}, {"3", std::nullopt}, {"4", "6"}, {"5", std::nullopt}, {"9", "7"}}));
    // Each application appends another version row, so batch 7 now appears twice.
    EXPECT_EQ(rowsOf(bankPath(), "select BatchID from DBVersion order by ID"), (Rows{{"1"}, {"7"}, {"7"}}));
    EXPECT_EQ(titles("9"), (std::map<std::int64_t, std::string>{{9, "new"}}));
    // Two applications in a row leave no temporary copy beside the bank.
    EXPECT_TRUE(strays().empty());
}

TEST_F(PatchTest, EmptyTablesOfAPatch) {
    // The patch adds question 3 and has empty Test_Delete and OtherContent tables.
    installBank(bankOf({sealedRow(1), sealedRow(2)}));
    bankmaker::Patch patch;
    patch.versions = {versionRow(3, kKey, 2)};
    patch.questions = {patchRow(3, "g3", 2, "three")};
    // No deletions: the change still happens. No auxiliary rows: chapter tree and guide go.
    ASSERT_TRUE(BankUpdater::applyPatch(writePatch("p2.db", patch).string()));
    EXPECT_EQ(rowsOf(bankPath(), "select AID from Test order by AID"), (Rows{{"1"}, {"2"}, {"3"}}));
    // An empty OtherContent in the patch still clears the bank's rows rather than leaving them.
    EXPECT_TRUE(rowsOf(bankPath(), "select * from OtherContent").empty());
    // Without a ChapterList row, getChapterList gives a none value.
    EXPECT_TRUE(ChapterDAO().getChapterList().isNone());
}

TEST_F(PatchTest, FailedPatchLeavesTheBankAsItWas) {
    // A patch that would work untouched: it deletes 1, changes 2, adds 3 and sets a chapter list.
    // Each case spoils one copy of it.
    bankmaker::Patch good;
    good.versions = {versionRow(3, kKey, 2)};
    good.deleteAids = {1};
    good.questions = {patchRow(2, "g2x", 2, "changed"), patchRow(3, "g3", 2, "three")};
    good.otherContent = {{9, "Chapter", 1, "ChapterList", R"({"Body":[]})"}};
    // Makes a spoiler that drops the named table from the written patch file, so the step that
    // reads that table fails.
    auto dropTable = [](const char* table) {
        return [table](const fs::path& p) {
            os::Database::open(p, os::Database::Mode::ReadWrite)->execute(std::string("drop table ") + table);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;  // applied to a written good patch
        std::function<void(os::Database&)> alterBank = nullptr;
        bool counted = true;  // raises the delegate's SQL error count
    };
    // Going by their names, the cases fail at successive points: no file, an unreadable file, each
    // patch table in turn, an insert that breaks midway, then content under another key.
    const Case cases[] = {
        {"no patch file", [](const fs::path& p) { fs::remove(p); }},
        {"not a database", [](const fs::path& p) { writeFile(p, std::string(5000, 'x')); }},
        {"cut short", [](const fs::path& p) { writeFile(p, readFile(p).substr(0, 4096)); }},
        {"no version rows",
         [](const fs::path& p) { os::Database::open(p, os::Database::Mode::ReadWrite)->execute("delete from DBVersion"); },
         nullptr, false},
        {"no Test_Delete table", dropTable("Test_Delete")},
        {"no Test table (after the version rows went in)", dropTable("Test")},
        {"no OtherContent table (after the old ones were deleted)", dropTable("OtherContent")},
        {"an insert that fails halfway through the questions", [](const fs::path&) {},
         [](os::Database& d) { d.execute("create unique index OneGuid on Test(GUID)"); }},
        {"questions enciphered under another key",
         [](const fs::path& p) {
             // Replaces every question's content with the question sealed under a different key
             // and no batch tag. The refusal comes from the key check and not from SQL, so counted
             // is false.
             os::Database::open(p, os::Database::Mode::ReadWrite)
                 ->execute("update Test set TestContent = ?", {seal(question(2).toJson(), "Other#ky")});
         },
         nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bank's third row has AID 4 but GUID g3. Under the unique-GUID case, the patch's new
        // AID 3 (GUID g3) then fails after earlier rows were already written.
        auto bank = bankOf({sealedRow(1), sealedRow(2), row(4, seal(question(4).toJson()))});
        bank.questions.back().guid = "g3";  // clashes with the patch's new question under a unique GUID
        installBank(bank);
        if (c.alterBank) {
            auto db = os::Database::open(bankPath(), os::Database::Mode::ReadWrite);
            ASSERT_TRUE(db);
            c.alterBank(*db);
        }
        fs::path file = writePatch("bad.db", good);
        c.spoil(file);
        // The whole file is snapshotted, so any partial write fails the comparison, even one the
        // DAO reads would not show.
        std::string before = readFile(bankPath());
        int errors = sqlErrors();

        EXPECT_FALSE(BankUpdater::applyPatch(file.string()));
        EXPECT_EQ(readFile(bankPath()), before);
        // counted says whether this failure goes through an SQL error the delegate counts;
        // failures that are pure checks must leave the count alone.
        EXPECT_EQ(sqlErrors() > errors, c.counted);
        EXPECT_TRUE(strays().empty());
    }

    // Without a bank there is nothing to patch, and no bank appears.
    fs::remove(bankPath());
    EXPECT_FALSE(BankUpdater::applyPatch(writePatch("good.db", good).string()));
    EXPECT_FALSE(fs::exists(bankPath()));
}

TEST_F(PatchTest, BankIsReplacedOnlyByACheckedFile) {
    installBank(bankOf({sealedRow(1)}));
    const std::string before = readFile(bankPath());
    // Candidates are written where a downloaded full bank would land.
    fs::path candidate = downloadDir() / "quenlowcore.db";

    // 400 questions span many pages, so cutting, padding or damaging the file hits real page
    // structure. An ASSERT inside this lambda returns only from the lambda.
    auto bigBank = [&] {
        std::vector<bankmaker::QuestionRow> rows;
        for (std::int64_t aid = 1; aid <= 400; ++aid) rows.push_back(sealedRow(aid));
        ASSERT_TRUE(bankmaker::writeBank(candidate, bankOf(rows)));
    };
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no file", [&] { fs::remove(candidate); }},
        {"an empty file", [&] { writeFile(candidate, ""); }},
        {"not a database", [&] { writeFile(candidate, "PK\x03\x04 a zip archive, say"); }},
        {"cut short",
         [&] {
             bigBank();
             // Keeping only the first 8192 bytes leaves a readable header but drops pages the file
             // should hold.
             writeFile(candidate, readFile(candidate).substr(0, 8192));
         }},
        {"run on past its last page",
         [&] {
             bigBank();
             // 4096 zero bytes appended make the file longer than its last page.
             writeFile(candidate, readFile(candidate) + std::string(4096, '\0'));
         }},
        {"a patch, not a bank",
         [&] {
             bankmaker::Patch p;
             p.versions = {versionRow(3, kKey, 2)};
             ASSERT_TRUE(bankmaker::writePatch(candidate, p));
         }},
        {"no version row",
         [&] {
             auto bank = bankOf({sealedRow(1)});
             bank.versions.clear();
             ASSERT_TRUE(bankmaker::writeBank(candidate, bank));
         }},
        {"a version record whose Time does not decipher",
         [&] {
             auto bank = bankOf({sealedRow(1)});
             // Time carries kKey sealed under a different key, so the version record does not
             // decipher under the bank's expected key.
             bank.versions.front().time = kPrefix + seal(kKey, "NotOurs1");
             ASSERT_TRUE(bankmaker::writeBank(candidate, bank));
         }},
        {"a content key shorter than eight bytes",
         [&] { ASSERT_TRUE(bankmaker::writeBank(candidate, bankOf({sealedRow(1)}, 3, "short"))); }},
        {"every question under another key",
         [&] {
             ASSERT_TRUE(bankmaker::writeBank(candidate, bankOf({sealedRow(1, "Other#ky"), sealedRow(2, "Other#ky")})));
         }},
        {"the last question (where a patch adds) under another key",
         [&] {
             std::vector<bankmaker::QuestionRow> rows;
             // Only AID 400, the end of the bank where a patch adds, is under another key, so
             // checking only the first questions would miss it.
             for (std::int64_t aid = 1; aid <= 400; ++aid) rows.push_back(sealedRow(aid, aid == 400 ? "Other#ky" : kKey));
             ASSERT_TRUE(bankmaker::writeBank(candidate, bankOf(rows)));
         }},
        {"a question that deciphers to no object",
         [&] {
             // "[1,2]" deciphers, but to an array and not a question object.
             ASSERT_TRUE(bankmaker::writeBank(candidate, bankOf({sealedRow(1), row(2, seal("[1,2]"))})));
         }},
        {"a damaged page",
         [&] {
             bigBank();
             auto db = os::Database::open(candidate, os::Database::Mode::ReadOnly).value();
             // Finds the Test table's root page. Pages count from 1, so its bytes start at (root -
             // 1) * pageSize; root 3 with 4096-byte pages starts at byte 8192. Sixteen 0xee bytes
             // written there damage the start of that page.
             auto pageSize = db.query("PRAGMA page_size")->front().integer(size_t{0});
             auto root = db.query("select rootpage from sqlite_master where name='Test'")->front().integer(size_t{0});
             std::string bytes = readFile(candidate);
             bytes.replace(static_cast<size_t>((root - 1) * pageSize), 16, std::string(16, '\xee'));
             writeFile(candidate, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Each bad candidate must be refused both by the check alone and by replaceBank, with the
        // installed bank untouched.
        EXPECT_FALSE(BankUpdater::isUsableBank(candidate.string()));
        EXPECT_FALSE(BankUpdater::replaceBank(candidate.string()));
        EXPECT_EQ(readFile(bankPath()), before);
        EXPECT_TRUE(strays().empty());
    }

    // No questions at all is still a bank.
    ASSERT_TRUE(bankmaker::writeBank(candidate, bankOf({})));
    std::string why;
    // why receives the refusal reason, which is printed if the empty bank is wrongly refused.
    EXPECT_TRUE(BankUpdater::isUsableBank(candidate.string(), &why)) << why;

    bigBank();
    EXPECT_TRUE(BankUpdater::isUsableBank(candidate.string(), &why)) << why;
    // After a success the bank is byte-identical to the candidate, and its last question can be
    // read.
    ASSERT_TRUE(BankUpdater::replaceBank(candidate.string()));
    EXPECT_EQ(readFile(bankPath()), readFile(candidate));
    EXPECT_EQ(TestDAO().getTestListWithType("ATEST", "400").size(), 1u);
    EXPECT_TRUE(strays().empty());
}

// The rename into the bank folder lasts only once the folder is written out; a relative bank
// path names a folder too (the working folder, or one below it).
TEST_F(PatchTest, BankFolderIsSyncedForRelativePaths) {
    // Kept so the working folder, changed below for the relative paths, can be restored at the
    // end.
    const fs::path before = fs::current_path();
    fs::path work = downloadDir() / "cwd";
    fs::create_directories(work / "db");
    fs::current_path(work);
    struct Case {
        std::string path;
        bool synced;
    };
    // "bank.db" has an empty parent, which must be taken as the working folder, and
    // "./db/../bank.db" resolves back to it. Only a folder that does not exist fails.
    const Case cases[] = {
        {"bank.db", true},          {"db/bank.db", true}, {"./db/../bank.db", true}, {(work / "db" / "bank.db").string(), true},
        {"missing/bank.db", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BankUpdater::syncFolderOf(c.path), c.synced) << c.path;

    // A replacement through relative paths puts the bank where they point, and syncs its folder.
    ASSERT_TRUE(bankmaker::writeBank("new.db", bankOf({sealedRow(1)})));
    for (const char* bank : {"bank.db", "db/bank.db"}) {
        // The capture shows whether replaceBank logged a failed sync of the destination folder.
        os::log::Capture log;
        ASSERT_TRUE(BankUpdater::replaceBank("new.db", bank)) << bank;
        EXPECT_EQ(readFile(work / bank), readFile(work / "new.db")) << bank;
        EXPECT_EQ(log.count("cannot sync"), 0u) << bank;
    }
    fs::current_path(before);
}

// The steps without a destination work on the chosen subject's working copy; without a subject
// there is none, and they fail.
TEST_F(PatchTest, StepsFindTheChosenSubjectsWorkingCopy) {
    installBank(bankOf({sealedRow(1)}));
    bankmaker::Patch patch;
    patch.versions = {versionRow(3, kKey, 5)};
    patch.otherContent = {{7, "TestInfo", 1, "TestInfoList", R"({"Body":[]})"}};
    const fs::path file = writePatch("p5.db", patch);
    // The DAO steps given no destination write to the working copy, so it is made from the
    // installed bank first.
    fs::copy_file(bankPath(), workingCopyPath());
    EXPECT_TRUE(DBVersionDAO().upgradeDB(file.string()));
    EXPECT_TRUE(OtherContentDAO().upgradeDB(file.string()));
    EXPECT_EQ(rowsOf(workingCopyPath(), "select max(BatchID) from DBVersion"), (Rows{{"5"}}));
    EXPECT_EQ(rowsOf(workingCopyPath(), "select ID from OtherContent"), (Rows{{"7"}}));

    // With no subject chosen there is no working copy, and both steps fail.
    choose("no subject");
    DBVersionDAO versions;
    EXPECT_FALSE(versions.upgradeDB(file.string()));
    // The patch's file name is recorded even though the step fails.
    EXPECT_EQ(versions.dbUpdateName, "p5.db");
    EXPECT_FALSE(OtherContentDAO().upgradeDB(file.string()));
}

TEST_F(PatchTest, BatchIsReadAndRaised) {
    // No bank: 0, and raising makes none.
    EXPECT_EQ(DBVersionDAO().getMaxBatchID(), 0);
    // Raising the batch with no bank must not create one.
    DBVersionDAO().updateMaxBatchid(step(5));
    EXPECT_FALSE(fs::exists(bankPath()));

    // A bank without the BatchID column gets it, with 1 in every row.
    installBank(bankOf({sealedRow(1)}));
    {
        auto db = os::Database::open(bankPath(), os::Database::Mode::ReadWrite);
        // Dropping BatchID and adding a second row builds an older bank layout. Reading the batch
        // then adds the column with 1 in both rows.
        ASSERT_TRUE(db->execute("alter table DBVersion drop column BatchID"));
        ASSERT_TRUE(db->execute("insert into DBVersion(Version, Time) values(3, 'x')"));
    }
    EXPECT_EQ(DBVersionDAO().getMaxBatchID(), 1);
    EXPECT_EQ(rowsOf(bankPath(), "select BatchID from DBVersion"), (Rows{{"1"}, {"1"}}));

    struct Case {
        Value stepInfo;
        std::int32_t expected;
    };
    // updateDBVersion(4) runs first. After it, 3, 4 and an object with no updateItem all leave
    // both rows at 4, 6 raises them to 6, and 2 leaves them at 6.
    const Case cases[] = {
        {step(3), 4}, {step(4), 4}, {Value::object(), 4}, {step(6), 6}, {step(2), 6},
    };
    DBVersionDAO().updateDBVersion(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepInfo.toJson());
        DBVersionDAO().updateMaxBatchid(c.stepInfo);
        std::string n = std::to_string(c.expected);
        EXPECT_EQ(rowsOf(bankPath(), "select BatchID from DBVersion"), (Rows{{n}, {n}}));
    }

    // Any file's highest batch.
    bankmaker::Patch patch;
    // The version rows are out of order, so the maximum, 5, is not simply the last row.
    patch.versions = {versionRow(3, kKey, 3), versionRow(3, kKey, 5), versionRow(3, kKey, 4)};
    EXPECT_EQ(DBVersionDAO().getMaxBatchID(writePatch("p.db", patch).string()), 5);
    writeFile(downloadDir() / "junk.db", "junk");
    // An unreadable file and a missing file both read as batch 0, not as an error.
    EXPECT_EQ(DBVersionDAO().getMaxBatchID((downloadDir() / "junk.db").string()), 0);
    EXPECT_EQ(DBVersionDAO().getMaxBatchID((downloadDir() / "missing.db").string()), 0);
}

TEST_F(PatchTest, DeletionsSplitAtTheParameterLimit) {
    std::vector<bankmaker::QuestionRow> rows;
    for (std::int64_t aid = 1; aid <= 1600; ++aid) rows.push_back(sealedRow(aid));
    installBank(bankOf(std::move(rows)));
    fs::copy_file(bankPath(), workingCopyPath());
    // A limit of 999 parameters means 1500 AIDs cannot be bound in one statement. The 100 rows
    // left, starting at 1501, show every AID in the list was deleted.
    BaseDAO::setParameterLimitForTesting(999);
    std::vector<std::optional<std::string>> aids;
    for (std::int64_t aid = 1; aid <= 1500; ++aid) aids.push_back(std::to_string(aid));
    ASSERT_TRUE(TestAlterDAO().deleteTest(workingCopyPath().string(), aids));
    EXPECT_EQ(rowsOf(workingCopyPath(), "select count(*), min(AID) from Test"), (Rows{{"100", "1501"}}));
}

// A patch moved by the update steps leaves the same working copy, row for row and value for value
// (rowids and stored types included), as the same patch read into records and written one
// statement per row; patches whose rows depend on each other are among them.
TEST_F(PatchTest, PatchStepsGiveTheRowByRowResult) {
    // Each spoiler runs raw SQL on the written patch to plant rows that the set-based path must
    // handle exactly as the row-by-row one does.
    auto spoil = [](const char* sql) {
        return [sql](const fs::path& p) { ASSERT_TRUE(os::Database::open(p, os::Database::Mode::ReadWrite)->execute(sql)); };
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil = [](const fs::path&) {};
        bool rowByRow = false;  // the patch's rows cannot move as sets
    };
    const Case cases[] = {
        {.name = "a plain patch"},
        {.name = "NULL batches and a NULL AID to delete",
         .spoil = spoil("update Test set BatchID = NULL where AID = 31; update DBVersion set BatchID = NULL where ID = 1;"
                        "insert into Test_Delete values(NULL)")},
        {.name = "texts where numbers belong",
         .spoil = spoil("update Test set ID = '12abc', BatchID = ' 9x' where AID = 31; update Test set ID = 7.9 where AID = 1;"
                        "update DBVersion set Version = '3.5e0x'; update OtherContent set ID = '4four', TID = -2.5")},
        {.name = "text AIDs",
         .spoil = spoil("update Test set AID = 'abc' where AID = 30; update Test set AID = '3x' where AID = 31"),
         .rowByRow = true},
        {.name = "a text AID to delete", .spoil = spoil("insert into Test_Delete values('5x')"), .rowByRow = true},
        {.name = "AID 0 twice", .spoil = spoil("update Test set AID = 0 where AID in (30, 31)"), .rowByRow = true},
        {.name = "an AID twice (new, then changed by its repeat)",
         .spoil = spoil("update Test set AID = 30 where AID = 31"),
         .rowByRow = true},
        {.name = "an AID missing", .spoil = spoil("update Test set AID = NULL where AID = 1"), .rowByRow = true},
        {.name = "no BatchID column",
         .spoil = spoil("alter table Test drop column BatchID; alter table DBVersion drop column BatchID"),
         .rowByRow = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bankmaker::QuestionRow> bankRows;
        for (std::int64_t aid = 1; aid <= 12; ++aid) bankRows.push_back(sealedRow(aid));
        // Question 3 starts with PID 1, so the patch also changes a row whose PID is already set.
        bankRows[2].pid = 1;
        installBank(bankOf(bankRows));
        bankmaker::Patch patch;
        patch.versions = {versionRow(3, kKey, 4), versionRow(3, kKey, 6)};
        // AID 99 is not in the bank, so deleting it must change nothing in either path.
        patch.deleteAids = {2, 4, 99};
        patch.questions = {patchRow(1, "g'1", 6, "changed"), patchRow(4, "g4", 5, "deleted, then back"),
                           patchRow(30, "g30", 5, "new"), patchRow(3, "g3", 6, "changed too"),
                           patchRow(31, "g31", 4, "new too")};
        patch.otherContent = {{5, "Chapter", 1, "ChapterList", R"({"Body":[]})"}, {6, "TestInfo", 2, "K", "{}"}};
        fs::path file = writePatch("p.db", patch);
        c.spoil(file);

        // Two copies of the same bank: one is patched through the upgradeDB steps, the other
        // through the DAOs' single-record calls in the same order.
        fs::path steps = downloadDir() / "steps.db", rowByRow = downloadDir() / "rows.db";
        fs::copy_file(bankPath(), steps, fs::copy_options::overwrite_existing);
        fs::copy_file(bankPath(), rowByRow, fs::copy_options::overwrite_existing);
        os::log::Capture log;
        ASSERT_TRUE(DBVersionDAO().upgradeDB(file.string(), steps.string()));
        ASSERT_TRUE(TestAlterDAO().upgradeDB(file.string(), steps.string()));
        ASSERT_TRUE(OtherContentDAO().upgradeDB(file.string(), steps.string()));
        // "row by row" in the log means the steps fell back. Cases marked rowByRow must fall back,
        // and the others must move their rows as sets.
        EXPECT_EQ(log.count("row by row") > 0, c.rowByRow);

        DBVersionDAO versions;
        ASSERT_TRUE(versions.insertDBVersion(versions.getTestDBVersion(file.string()).value(), rowByRow.string()));
        TestAlterDAO questions;
        // pid is set from the patch's highest batch before deletions and question writes on this
        // copy.
        questions.pid = DBVersionDAO().getMaxBatchID(file.string());
        ASSERT_TRUE(questions.deleteTest(rowByRow.string(), questions.getDeleteList(file.string()).value()));
        ASSERT_TRUE(questions.updateTestAlter(questions.getTestAlter(file.string()).value(), rowByRow.string()));
        OtherContentDAO contents;
        // Auxiliary content is cleared before the patch's rows go in, as in the replacement shown
        // by the earlier tests.
        ASSERT_TRUE(contents.deleteOtherContent(rowByRow.string()));
        ASSERT_TRUE(contents.insertOtherContent(contents.getTestOtherContent(file.string()).value(), rowByRow.string()));

        // rowid and typeof columns make the comparison catch differences in insertion order and
        // stored type, not only in values as text.
        for (const char* sql :
             {"select rowid, AID, typeof(AID), GUID, typeof(GUID), Type, ID, typeof(ID), PID, typeof(PID), TestContent "
              "from Test order by rowid",
              "select ID, Version, typeof(Version), Time, BatchID, typeof(BatchID) from DBVersion order by ID",
              "select rowid, ID, typeof(ID), Type, TID, typeof(TID), KeyWord, Content from OtherContent order by rowid"}) {
            auto ours = rowsOf(steps, sql);
            EXPECT_FALSE(ours.empty()) << sql;
            EXPECT_EQ(ours, rowsOf(rowByRow, sql)) << sql;
        }
    }
}

// A patch whose questions do not decipher under the bank's key is refused even where a sample
// spread over the whole bank would miss them: the patch's own questions are sampled, every one of
// a patch of fewer than 32.
TEST_F(PatchTest, PatchUnderAnotherKeyIsRefusedWhereverItWrites) {
    // 3000 questions make a sample spread over the whole bank unlikely to land on the three
    // patched AIDs.
    std::vector<bankmaker::QuestionRow> rows;
    for (std::int64_t aid = 1; aid <= 3000; ++aid) rows.push_back(sealedRow(aid));
    installBank(bankOf(rows));
    const std::string before = readFile(bankPath());
    bankmaker::Patch patch;
    patch.versions = {versionRow(3, kKey, 2)};
    for (std::int64_t aid : {1001, 1002, 1003}) {
        auto row = patchRow(aid, "g", 2, "changed");
        // Only the middle row is sealed under another key; it keeps the same batch tag format
        // patchRow uses for batch 2.
        if (aid == 1002) row.content = "B0002" + seal(question(aid, "changed").toJson(), "Other#ky");
        patch.questions.push_back(row);
    }
    EXPECT_FALSE(BankUpdater::applyPatch(writePatch("p.db", patch).string()));
    EXPECT_EQ(readFile(bankPath()), before);
    EXPECT_TRUE(strays().empty());
}

}  // namespace
}  // namespace storetest
