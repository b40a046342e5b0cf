/*
 * Checks the sample data shipped with the build against what the readers expect: the main bank's
 * question types, shapes and patched rows, its chapter tree and guide pages, the first full
 * package with its images, and the listening bank. Each test opens databases read-only under the
 * configured sample-data directory, and readQuestions is the shared step that deciphers every Test
 * row with the bank's content key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/os/Paths.h"
#include "platform/os/Zip.h"
#include "qbank_config.h"
#include "tests/tools/BankReader.h"
#include "tools/bankmaker/Packages.h"

namespace fs = std::filesystem;
using os::Database;
using os::Value;

namespace {

const fs::path kData = QBANK_SAMPLEDATA_DIR;

// Deciphers each Test row with the bank's content key and returns the questions that read. A row
// that fails adds a test failure and is left out, so the result can be shorter than the rows
// handed back through rowsOut, which holds every row.
std::vector<Value> readQuestions(Database& db, std::vector<Database::Row>* rowsOut = nullptr) {
    auto key = banktest::contentKey(db);
    EXPECT_TRUE(key);
    std::vector<Value> out;
    auto rows = db.query("select * from Test");
    EXPECT_TRUE(rows);
    for (const auto& r : *rows) {
        auto q = banktest::question(r, key.value_or(""));
        EXPECT_TRUE(q) << "question " << r.string("AID") << " does not read";
        if (q) out.push_back(*q);
    }
    if (rowsOut) *rowsOut = *rows;
    return out;
}

// Bytes 18 and 19 are the low half of the big-endian width that PNG keeps at bytes 16 to 19 in the
// IHDR chunk. So this gives the true width only for images under 65536 pixels wide, and it needs
// at least 20 bytes.
int width(const std::string& png) { return (static_cast<unsigned char>(png[18]) << 8) | static_cast<unsigned char>(png[19]); }

TEST(SampleDataTest, MainBankHoldsEveryTypeAndShape) {
    auto db = Database::open(kData / "banks" / "quenlowcore.db", Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    auto version = db->query("select * from DBVersion limit 1");
    EXPECT_EQ(version->front().integer("Version"), 3);

    std::vector<Database::Row> rows;
    auto questions = readQuestions(*db, &rows);
    ASSERT_EQ(questions.size(), rows.size());
    std::set<std::string> types;
    // records counts answerable items: each item of a B or A3 question counts once, and any other
    // question counts one.
    int records = 0, a3 = 0, b = 0, patched = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        types.insert(rows[i].string("Type"));
        const Value& q = questions[i];
        EXPECT_EQ(q["AID"].stringValue(), rows[i].string("AID"));
        // Shape decides the kind: a ChoiseItems array marks a B question, and a FrontTitle marks
        // an A3 case whose items hold their own Items array.
        if (q["ChoiseItems"].isArray()) {
            ++b;
            records += static_cast<int>(q["Items"].size());
            EXPECT_TRUE(q["Items"].at(0).contains("BTestID"));
        } else if (q.contains("FrontTitle")) {
            ++a3;
            records += static_cast<int>(q["Items"].size());
            EXPECT_TRUE(q["Items"].at(0).contains("A3TestID"));
            EXPECT_TRUE(q["Items"].at(0)["Items"].isArray());
        } else {
            ++records;
        }
        if (!rows[i].isNull("PID")) {
            ++patched;
            // Rows a patch wrote read only without their prefix.
            EXPECT_FALSE(banktest::decipher(rows[i].string("TestContent"), *banktest::contentKey(*db)));
        }
    }
    EXPECT_EQ(types, (std::set<std::string>{"ATEST", "A3TEST", "BTEST", "XTEST", "PDTEST", "JDTEST", "TKTEST"}));
    EXPECT_GE(records, 60);
    EXPECT_GE(a3, 2);
    EXPECT_GE(b, 2);
    EXPECT_GT(patched, 0);
}

TEST(SampleDataTest, ChapterTreeHasTheNodesTheListsFilter) {
    auto db = Database::open(kData / "banks" / "quenlowcore.db", Database::Mode::ReadOnly);
    auto doc = db->query("select * from OtherContent where Type= ? and KeyWord= ?", {"Chapter", "ChapterList"});
    ASSERT_TRUE(doc && !doc->empty());
    auto tree = Value::parseJson(doc->front().string("Content"));
    ASSERT_TRUE(tree);
    std::set<std::string> names;
    int depth = 0;
    bool zeroTotal = false, topLeaf = false;
    // Level starts at 1 for the Body's nodes, so a depth of 3 means at least three nested levels;
    // each node's Childs are walked the same way one level down.
    std::function<void(const Value&, int)> walk = [&](const Value& nodes, int level) {
        for (const auto& n : nodes.items()) {
            names.insert(n["Name"].str());
            depth = std::max(depth, level);
            if (n["Total"].intValue() == 0) zeroTotal = true;
            if (level == 1 && !n.contains("Childs")) topLeaf = true;
            walk(n["Childs"], level + 1);
        }
    };
    walk((*tree)["Body"], 1);
    EXPECT_GE(depth, 3);
    EXPECT_TRUE(names.count("专项练习"));
    EXPECT_TRUE(names.count("考前押题"));
    EXPECT_TRUE(zeroTotal);
    EXPECT_TRUE(topLeaf);

    auto guide = db->query("select * from othercontent where Type= ? and KeyWord= ?", {"TestInfo", "TestInfoList"});
    ASSERT_TRUE(guide && guide->size() == 1);
    auto page = db->query("select * from othercontent where KeyWord = ?", {"考场须知"});
    ASSERT_TRUE(page && page->size() == 1);
    // The page's stored content must still contain a doubled single quote.
    EXPECT_NE(page->front().string("Content").find("''"), std::string::npos);
    auto handouts = db->query("select * FROM Chapter WHERE length(Teachfile)>0");
    auto all = db->query("select * FROM Chapter");
    EXPECT_GT(handouts->size(), 0u);
    // Some chapters carry a non-empty Teachfile, but not all of them do.
    EXPECT_LT(handouts->size(), all->size());
}

TEST(SampleDataTest, FullPackageUnpacksToTheFirstBatch) {
    os::TempDir tmp("qbank-sample-");
    const fs::path& dir = tmp.path();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(os::Zip::extract(kData / "packages" / "quenlowcore" / "quenlowcore_1_full.zip", dir));
    auto db = Database::open(dir / "quenlowcore.db", Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    std::vector<Database::Row> rows;
    readQuestions(*db, &rows);
    // A full package holds no patched rows, and its highest BatchID is the first batch.
    for (const auto& r : rows) EXPECT_TRUE(r.isNull("PID"));
    EXPECT_EQ(db->query("select max(BatchID) from DBVersion")->front().integer(size_t{0}), 1);

    ASSERT_TRUE(os::Zip::extract(dir / "ImgDir_quenlowcore.zip", dir / "img"));
    auto wide = bankmaker::readFile(dir / "img" / "wide1.png");
    ASSERT_TRUE(wide);
    // The two pictures straddle 320 pixels: one is wider and one is no wider.
    EXPECT_GT(width(*wide), 320);
    EXPECT_LE(width(*bankmaker::readFile(dir / "img" / "fig1.png")), 320);
    fs::remove_all(dir);

    auto listen = Database::open(kData / "banks" / "quenlowlisten.db", Database::Mode::ReadOnly);
    ASSERT_TRUE(listen);
    EXPECT_EQ(listen->query("select * from DBVersion")->front().integer("Version"), 2);
    EXPECT_EQ(readQuestions(*listen).size(), 8u);
}

}  // namespace
