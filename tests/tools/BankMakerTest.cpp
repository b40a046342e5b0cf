/*
 * Builds banks, patches, pictures and packages with the bank maker, then reads each one back
 * through the separate reader in BankReader.h, the database layer and the zip layer, so the maker
 * is held to the app's read rules. Each fixture test writes into its own temporary directory, and
 * row() supplies question rows whose JSON is enciphered under a given key. The checks cover the
 * key rules of three bank versions, NUL padding, patch prefixes and batches, refused keys, package
 * layouts with GB18030 entry names, image headers, and generated banks of any size.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/Paths.h"
#include "platform/os/Zip.h"
#include "tests/tools/BankReader.h"
#include "tools/bankmaker/BankWriter.h"
#include "tools/bankmaker/Packages.h"
#include "tools/bankmaker/Pictures.h"
#include "tools/bankmaker/Synthetic.h"

namespace fs = std::filesystem;
using namespace bankmaker;
using os::Database;
using os::Value;

namespace {

// tmp is declared before dir, so it is built first and dir can take its path; SetUp stops any test
// whose directory has no path.
class BankMakerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // For aid 1 with no pid, the row carries "g1", "ATEST", an empty pid with 0 in the field after
    // it, and content made of the prefix followed by the enciphered JSON. A prefixed row therefore
    // deciphers only once its five characters are cut off.
    static QuestionRow row(std::int64_t aid, const std::string& json, const std::string& key,
                           std::optional<std::int64_t> pid = std::nullopt, const std::string& prefix = "") {
        return {aid, "g" + std::to_string(aid), "ATEST", aid, pid, pid.value_or(0), prefix + *encipher(json, key)};
    }

    os::TempDir tmp{"qbank-maker-"};
    fs::path dir = tmp.path();
};

TEST_F(BankMakerTest, BanksReadBackByTheAppsRules) {
    // 32 bytes: a text that needs no padding at all.
    const std::string exactJson = R"({"AID":1,"Title":"abc","ID":100})";
    // These two length checks guard the premises: one text must fill whole eight-byte DES blocks
    // and the other must not, or the padding cases would go untested.
    ASSERT_EQ(exactJson.size() % 8, 0u);
    const std::string padded = R"({"AID":2,"Title":"中文 and it's fine","ID":2})";
    ASSERT_NE(padded.size() % 8, 0u);

    struct Case {
        int version;
        std::string key;
        std::string prefix;
    };
    // Version 3 gets a five-character prefix on its Time, version 2 a key of exactly eight bytes,
    // and version 4 a nine-byte key.
    Case cases[] = {
        {3, "KeyOfV3bank", "AbCdE"},  // longer than eight: only its first eight bytes key the DES
        {2, "Exactly8", ""},
        {4, "Four4444x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Version " + std::to_string(c.version));
        // The content key is enciphered into the version row's Time; for version 3 the prefix
        // leads it, which is why contentKey drops five characters first.
        auto time = versionTime(c.key, c.version, c.prefix);
        ASSERT_TRUE(time);
        if (c.version == 3) {
            EXPECT_EQ(time->substr(0, 5), c.prefix);
        }
        Bank bank;
        bank.versions = {{static_cast<double>(c.version), *time, 1}};
        bank.questions = {row(1, exactJson, c.key), row(2, padded, c.key)};
        bank.otherContent = {{1, "Chapter", 1, "ChapterList", R"({"Body":[],"Message":""})"}};
        bank.chapters = {{101, "名词", "", "<p>x</p>"}};
        auto path = dir / ("v" + std::to_string(c.version) + ".db");
        std::string err;
        ASSERT_TRUE(writeBank(path, bank, &err)) << err;

        auto db = Database::open(path, Database::Mode::ReadOnly);
        ASSERT_TRUE(db);
        // The reader recovers the whole key given from the version row alone, not just its first
        // eight bytes.
        auto key = banktest::contentKey(*db);
        ASSERT_TRUE(key);
        EXPECT_EQ(*key, c.key);
        auto rows = db->query("select * from Test order by AID");
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 2u);
        // The exact-length text deciphers with no NUL at all; the other one with its padding.
        auto first = banktest::decipher(rows->at(0).string("TestContent"), *key);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, exactJson);
        auto second = banktest::decipher(rows->at(1).string("TestContent"), *key);
        ASSERT_TRUE(second);
        // Deciphered text comes in whole eight-byte blocks, so the padded text ends in NULs, which
        // cutAtNul removes.
        EXPECT_EQ(second->size() % 8, 0u);
        EXPECT_EQ(banktest::cutAtNul(*second), padded);
        // Both rows were built without a pid, so question() deciphers each row's content whole.
        EXPECT_TRUE(rows->at(0).isNull("PID"));
        EXPECT_EQ((*banktest::question(rows->at(1), *key))["Title"].str(), "中文 and it's fine");

        auto doc = db->query("select * from OtherContent where Type = ? and KeyWord = ?", {"Chapter", "ChapterList"});
        ASSERT_TRUE(doc && doc->size() == 1);
        EXPECT_TRUE(Value::parseJson(doc->front().string("Content"))->contains("Body"));
        // Only a chapter with a non-empty Teachfile counts as a handout; the one written here has
        // "<p>x</p>".
        auto handouts = db->query("select * FROM Chapter WHERE length(Teachfile)>0");
        ASSERT_TRUE(handouts && handouts->size() == 1);
        EXPECT_EQ(handouts->front().text("chapter"), "名词");
    }
}

// A version 3 patch has batch 7 on its version row and on both question rows, "B0007" leading each
// row's content, and AIDs 4 and 9 to delete, with 9 also re-added.
TEST_F(BankMakerTest, PatchRowsCarryTheirPrefixAndTheBanksKey) {
    const std::string key = "PatchKey1";
    auto time = versionTime(key, 3, "QWERT");
    Patch patch;
    patch.versions = {{3, *time, 7}};
    patch.deleteAids = {4, 9};
    patch.questions = {row(9, R"({"AID":9,"Title":"re-added"})", key, std::nullopt, "B0007"),
                       row(10, R"({"AID":10,"Title":"it's new"})", key, std::nullopt, "B0007")};
    patch.questions[0].batchId = 7;
    patch.questions[1].batchId = 7;
    patch.otherContent = {{1, "Chapter", 1, "ChapterList", R"({"Body":[{"ID":1}]})"}};
    auto path = dir / "patch.db";
    ASSERT_TRUE(writePatch(path, patch));

    auto db = Database::open(path, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    auto version = db->query("select * from DBVersion");
    ASSERT_TRUE(version && version->size() == 1);
    EXPECT_EQ(version->front().integer("BatchID"), 7);
    EXPECT_EQ(version->front().integer("Version"), 3);
    EXPECT_EQ(banktest::contentKey(*db), key);
    auto deletes = db->query("select * from Test_Delete");
    ASSERT_TRUE(deletes && deletes->size() == 2);
    // AIDs read back as text; the second delete row read is 9.
    EXPECT_EQ(deletes->at(1).text("AID"), "9");
    auto rows = db->query("select * from Test order by AID");
    ASSERT_TRUE(rows && rows->size() == 2);
    for (const auto& r : *rows) {
        std::string c = r.string("TestContent");
        EXPECT_EQ(c.substr(0, 5), "B0007");
        EXPECT_FALSE(banktest::decipher(c, key));  // whole, the prefix makes it unreadable
        EXPECT_EQ(r.integer("BatchID"), 7);
        EXPECT_TRUE(r.hasColumn("GUID"));
    }
    // With the five-character prefix cut off, the rest deciphers under the bank's key and keeps
    // its NUL padding.
    auto plain = banktest::decipher(rows->at(1).string("TestContent").substr(5), key);
    ASSERT_TRUE(plain);
    EXPECT_EQ(banktest::cutAtNul(*plain), R"({"AID":10,"Title":"it's new"})");
    EXPECT_EQ(db->query("select * from OtherContent")->size(), 1u);
}

// "short" is a five-byte key and is refused. For version 3, prefixes of four and six characters
// are refused, while version 2 accepts the same call.
TEST_F(BankMakerTest, KeysThatCannotWorkAreRefused) {
    EXPECT_FALSE(encipher("text", "short"));
    EXPECT_FALSE(versionTime("ContentKey", 3, "four"));
    EXPECT_FALSE(versionTime("ContentKey", 3, "sixsix"));
    EXPECT_TRUE(versionTime("ContentKey", 2, "ignored"));
}

TEST_F(BankMakerTest, PackageLayoutsAndGb18030Names) {
    Bank bank;
    bank.versions = {{2, *versionTime("SomeKey8", 2, ""), 1}};
    ASSERT_TRUE(writeBank(dir / "bank.db", bank));
    ASSERT_TRUE(writePictureArchive(dir / "pics.zip", {{"fig1.png", makePng(10, 10, 1)}, {"图表.png", makePng(5, 5, 2)}}));

    // A full package holds subj.db and, when a picture archive is given, ImgDir_subj.zip, in that
    // order.
    ASSERT_TRUE(writeFullBankPackage(dir / "full.zip", "subj", dir / "bank.db", dir / "pics.zip"));
    EXPECT_EQ(*os::Zip::entryNames(dir / "full.zip"), (std::vector<std::string>{"subj.db", "ImgDir_subj.zip"}));
    ASSERT_TRUE(writeFullBankPackage(dir / "bare.zip", "subj", dir / "bank.db", std::nullopt));
    EXPECT_EQ(*os::Zip::entryNames(dir / "bare.zip"), std::vector<std::string>{"subj.db"});

    ASSERT_TRUE(
        writePatchWithPicturesPackage(dir / "p8.zip", "第4批补丁.db", dir / "bank.db", "第4批图片.zip", dir / "pics.zip"));
    // Raw names are the stored bytes: non-ASCII names are kept as GB18030, both in the package and
    // in the picture archive packed inside it.
    auto raw = os::Zip::rawEntryNames(dir / "p8.zip");
    ASSERT_TRUE(raw);
    EXPECT_EQ((*raw)[0], *os::utf8ToGb18030("第4批补丁.db"));
    EXPECT_EQ((*raw)[1], *os::utf8ToGb18030("第4批图片.zip"));
    EXPECT_EQ((*os::Zip::rawEntryNames(dir / "pics.zip"))[1], *os::utf8ToGb18030("图表.png"));

    // Unpacked as the update screen does it, both levels come out under their UTF-8 names.
    ASSERT_TRUE(os::Zip::extract(dir / "p8.zip", dir / "out"));
    // Extraction turns those names back into UTF-8 at both levels, and the picture comes out byte
    // for byte as it was made.
    EXPECT_TRUE(Database::open(dir / "out" / "第4批补丁.db", Database::Mode::ReadOnly));
    ASSERT_TRUE(os::Zip::extract(dir / "out" / "第4批图片.zip", dir / "img"));
    EXPECT_EQ(*readFile(dir / "img" / "图表.png"), makePng(5, 5, 2));

    // A missing database fails the package and leaves no zip behind.
    EXPECT_FALSE(writeFullBankPackage(dir / "x.zip", "subj", dir / "missing.db", std::nullopt));
    EXPECT_FALSE(fs::exists(dir / "x.zip"));
}

// The PNG's eight-byte signature plus its 25-byte IHDR chunk need more than 33 bytes: the chunk
// type is at 12, the width at 16 and the height at 20, all big-endian.
TEST(PicturesTest, HeadersCarryTheSize) {
    std::string png = makePng(321, 40, 7);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 321u);
    EXPECT_EQ(be32(20), 40u);
    // Equal arguments give equal bytes; a different third argument gives different bytes.
    EXPECT_EQ(makePng(321, 40, 7), png);
    EXPECT_NE(makePng(321, 40, 8), png);

    std::string jpeg = makeJpeg(96, 96, 1);
    // The JPEG must open with the start-of-image marker and close with the end-of-image marker.
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
}

}  // namespace

TEST_F(BankMakerTest, MadeUpBanksOfAnySizeReadBackWithTheirPictures) {
    SyntheticOptions options;
    // With 25 questions and a picture every tenth, AIDs 10 and 20 carry a picture reference in the
    // Title and a file under img.
    options.questions = 25;
    options.pictureEvery = 10;
    auto path = dir / "made.db";
    std::string err;
    ASSERT_TRUE(writeBank(path, syntheticBank(options), &err)) << err;
    ASSERT_TRUE(syntheticPictures(options, dir / "img", &err)) << err;

    auto db = Database::open(path, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    auto key = banktest::contentKey(*db);
    ASSERT_EQ(key, options.key);
    auto rows = db->query("select * from Test order by AID");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 25u);
    for (const auto& r : *rows) {
        auto aid = r.integer("AID");
        SCOPED_TRACE(aid);
        auto q = banktest::question(r, *key);  // the batch-2 rows carry their prefix
        ASSERT_TRUE(q);
        EXPECT_EQ((*q)["AID"].intValue(), aid);
        bool picture = aid % 10 == 0;
        EXPECT_EQ((*q)["Title"].str().ends_with("[p" + std::to_string(aid) + ".png]"), picture);
        EXPECT_EQ(fs::exists(dir / "img" / ("p" + std::to_string(aid) + ".png")), picture);
        // PID is set on every fifth AID, 5, 10, 15, 20 and 25, and on no other.
        EXPECT_EQ(r.isNull("PID"), aid % 5 != 0);
    }

    // A patch over it changes and adds half each; the same options give the same rows.
    auto patch = syntheticPatch(options, 10, 2);
    // The patch's rows run up to AID 30, past the bank's 25, and it deletes AIDs 7 and 14.
    EXPECT_EQ(patch.questions.front().aid, 1);
    EXPECT_EQ(patch.questions.back().aid, 30);
    EXPECT_EQ(patch.deleteAids, (std::vector<std::int64_t>{7, 14}));
    // Two calls with the same options give the same content for the last question.
    EXPECT_EQ(syntheticBank(options).questions.back().content, syntheticBank(options).questions.back().content);
}
