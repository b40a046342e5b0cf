/*
 * Exercises the shared user defaults store: typed reads of stored values, saving to the property
 * list under the current home, and what happens with values or files it cannot handle. Changes
 * land in memory first; synchronize writes the file at once, and otherwise the save runs when the
 * main run loop is drained. The file the store reads follows whichever TempHome is current, so
 * creating or dropping one swaps the whole set of settings. Every test uses the one instance from
 * standardUserDefaults, with the main run loop reset before and after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/PropertyList.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"

using os::UserDefaults;
using os::Value;
namespace fs = std::filesystem;

// The fixture gives each test its own home directory, so the settings file starts absent.
class UserDefaultsTest : public ::testing::Test {
protected:
    // Resetting the loop on both sides keeps a save queued in one test from running while another
    // test drains the loop.
    void SetUp() override { os::RunLoop::main().reset(true); }
    void TearDown() override { os::RunLoop::main().reset(true); }
    // Declared before defaults, so the home exists by the time the store is bound; the settings
    // file lives under it.
    os::TempHome home;
    // A reference to the shared store, not a copy: every test and thread here changes the same
    // object.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
};

TEST_F(UserDefaultsTest, TypedGettersConvertAsThePhoneDoes) {
    struct Case {
        const char* key;
        Value stored;
        bool b;
        std::int64_t i;
        std::optional<std::string> s;
    };
    // Each row gives the stored value and what the bool, integer and string readers must return: "
    // 12abc" reads as 12 from its leading digits, 2.75 reads as 2 by cutting off the fraction,
    // "YES" is true yet 0 as an integer, and arrays and data have no string form.
    Case cases[] = {
        {"yesText", Value("YES"), true, 0, "YES"},
        {"oneText", Value("1"), true, 1, "1"},
        {"zeroText", Value("0"), false, 0, "0"},
        {"noText", Value("NO"), false, 0, "NO"},
        {"numericText", Value("36"), true, 36, "36"},
        {"leadingNumber", Value(" 12abc"), true, 12, " 12abc"},
        {"word", Value("中号（默认）"), false, 0, "中号（默认）"},
        {"number", Value(5), true, 5, "5"},
        {"zero", Value(0), false, 0, "0"},
        {"real", Value(2.75), true, 2, "2.75"},
        {"boolTrue", Value(true), true, 1, "1"},
        {"big", Value(static_cast<long long>(1LL << 40)), true, 1LL << 40, "1099511627776"},
        {"array", Value::array({Value(1)}), false, 0, std::nullopt},
        {"data", Value(os::Data{1}), false, 0, std::nullopt},
    };
    // All values are stored before any is read, so a reader that saw a neighbouring key would show
    // up as a wrong result.
    for (auto& c : cases) defaults.setObject(c.stored, c.key);
    for (auto& c : cases) {
        EXPECT_EQ(defaults.boolForKey(c.key), c.b) << c.key;
        EXPECT_EQ(defaults.integerForKey(c.key), c.i) << c.key;
        EXPECT_EQ(defaults.stringForKey(c.key), c.s) << c.key;
        // objectForKey hands back the stored value itself, whatever the typed readers made of it.
        EXPECT_EQ(defaults.objectForKey(c.key), c.stored) << c.key;
    }
    // A key never set reads as false, 0, no string and None, never as a stored null.
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_EQ(defaults.stringForKey("missing"), std::nullopt);
    EXPECT_TRUE(defaults.objectForKey("missing").isNone());
    // arrayForKey and dictionaryForKey give None when the value held is of another kind.
    EXPECT_TRUE(defaults.arrayForKey("array").isArray());
    EXPECT_TRUE(defaults.arrayForKey("word").isNone());
    EXPECT_TRUE(defaults.dictionaryForKey("array").isNone());
}

TEST_F(UserDefaultsTest, SynchronizeWritesTheFileAndANewHomeStartsEmpty) {
    defaults.setObject(Value("大号"), "fontSize");
    defaults.setBool(true, "isNightMode");
    // 1LL << 33 is 8589934592, past 32 bits, so the file must keep integers at 64 bits.
    defaults.setInteger(1LL << 33, "counter");
    defaults.setObject(Value::array({Value("a"), Value("b")}), "WordFavoriteArr");
    defaults.setObject(Value("x"), "gone");
    defaults.removeObjectForKey("gone");
    ASSERT_TRUE(defaults.synchronize());

    auto file = os::PropertyList::read(UserDefaults::filePath());
    ASSERT_TRUE(file);
    // The file sits at Library/Preferences/qbank.plist below the current home.
    EXPECT_EQ(UserDefaults::filePath(), home.path() / "Library/Preferences/qbank.plist");
    EXPECT_EQ((*file)["fontSize"], Value("大号"));
    EXPECT_EQ((*file)["counter"].intValue(), 1LL << 33);
    EXPECT_FALSE(file->contains("gone"));

    // Read back from disk, not from memory.
    defaults.reload();
    // After reload the store holds exactly what the file holds, so a key kept only in memory would
    // fail here.
    EXPECT_EQ(defaults.dictionaryRepresentation(), *file);

    {
        // While this second home exists the store reads its empty file; once it goes out of scope
        // the first home's settings are back.
        os::TempHome other;
        EXPECT_TRUE(defaults.objectForKey("fontSize").isNone());
        EXPECT_EQ(defaults.dictionaryRepresentation(), Value::object());
    }
    EXPECT_EQ(defaults.stringForKey("fontSize"), "大号");
}

TEST_F(UserDefaultsTest, ChangesAreSavedOnTheNextLoopTurn) {
    defaults.setBool(true, "isFirstOpen");
    // setBool only queues the save, so the file does not exist until the loop turns.
    EXPECT_FALSE(fs::exists(UserDefaults::filePath()));
    os::RunLoop::main().drain();
    auto file = os::PropertyList::read(UserDefaults::filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["isFirstOpen"], Value(true));
}

TEST_F(UserDefaultsTest, SettingWhatAKeyHoldsWritesNothing) {
    // Every write replaces the file, so a new inode means a write happened.
    auto inode = [] {
        struct stat st {};
        return ::stat(UserDefaults::filePath().c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    // The null member is dropped when the value is stored, so setting nested again must compare
    // equal to the stored form without it.
    const Value nested = Value::object({{"size", Value(2)}, {"gone", Value::null()}});
    defaults.setObject(Value("大号"), "fontSize");
    defaults.setObject(nested, "layout");
    os::RunLoop::main().drain();
    const ino_t written = inode();
    // Confirms the first drain wrote the file before inodes are compared.
    ASSERT_NE(written, ino_t{0});

    // The same values again, a null member dropped as before: no change, no write.
    defaults.setObject(Value("大号"), "fontSize");
    defaults.setObject(nested, "layout");
    os::RunLoop::main().drain();
    // An unchanged inode shows the second drain wrote nothing.
    EXPECT_EQ(inode(), written);

    // A different value, or a key not held before, is a change.
    defaults.setObject(Value("小号"), "fontSize");
    os::RunLoop::main().drain();
    const ino_t changed = inode();
    EXPECT_NE(changed, written);
    // A key the store did not hold before counts as a change even though its value is false.
    defaults.setBool(false, "isFirstOpen");
    os::RunLoop::main().drain();
    EXPECT_NE(inode(), changed);
    auto file = os::PropertyList::read(UserDefaults::filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["fontSize"], Value("小号"));
    EXPECT_EQ((*file)["isFirstOpen"], Value(false));
}

TEST_F(UserDefaultsTest, UnwritableValueOrBrokenFileFailsCleanly) {
    defaults.setObject(Value("kept"), "a");
    ASSERT_TRUE(defaults.synchronize());
    // The file is parsed and serialized again so the later check compares contents, not bytes laid
    // down by one particular write.
    std::string before = *os::PropertyList::serialize(*os::PropertyList::read(UserDefaults::filePath()));

    // A value no property list can hold (a date past the binary format's range): the write
    // fails and the file stays as it was.
    defaults.setObject(Value(os::Date{1e300}), "server");
    // The bad value stays in memory and the failed write leaves the earlier file untouched.
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(*os::PropertyList::serialize(*os::PropertyList::read(UserDefaults::filePath())), before);
    // Once the bad key is removed the next save succeeds again.
    defaults.removeObjectForKey("server");
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideAndTheDefaultsStart) {
    // A binary list whose UTF-16 key holds U+0000 used to abort inside libplist on every start.
    std::string nulKey = *os::PropertyList::serialize(Value::object({{"键", Value(1)}}), os::PropertyList::Format::Binary);
    // Overwrites two bytes of the serialized key with NUL characters.
    nulKey.replace(nulKey.find("\x95\x2E"), 2, std::string(2, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated XML", "<plist><dict><key>a</key>"},
        {"not a dictionary", *os::PropertyList::serialize(Value::array({Value(1)}))},
        {"U+0000 in a binary key", nulKey},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home per case keeps files set aside by earlier cases out of the count below.
        os::TempHome home;
        ASSERT_TRUE(os::writeFileAtomically(UserDefaults::filePath(), c.bytes));
        os::log::Capture log;
        defaults.reload();
        EXPECT_EQ(defaults.dictionaryRepresentation(), Value::object());
        // Exactly one log line reports the damaged file and the name it was kept under.
        EXPECT_EQ(log.count("cannot be read; kept as qbank.plist.unreadable-"), 1u);
        std::vector<fs::path> aside;
        for (auto& e : fs::directory_iterator(UserDefaults::filePath().parent_path()))
            if (e.path().filename().string().starts_with("qbank.plist.unreadable-")) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        // The damaged file is moved aside byte for byte, not rewritten.
        EXPECT_EQ(os::readWholeFile(aside[0]), c.bytes) << "kept as it was";
        // The defaults are written afresh; the kept file stays.
        defaults.setObject(Value("new"), "a");
        // A new settings file is written in its place while the kept copy stays unchanged.
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ((*os::PropertyList::read(UserDefaults::filePath()))["a"], Value("new"));
        EXPECT_EQ(os::readWholeFile(aside[0]), c.bytes);
    }
    // A missing file is a first start, not a damaged one.
    os::TempHome home;
    // With no file at all, reload logs nothing.
    os::log::Capture log;
    defaults.reload();
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(UserDefaultsTest, JsonNullIsLeftOut) {
    struct Case {
        const char* json;
        const char* stored;  // nothing: the key is removed
    };
    const Case cases[] = {
        {.json = "null", .stored = nullptr},
        {.json = R"({"Key": "综合英语", "Count": null, "Tags": ["a", null, {"b": null, "c": 1}]})",
         .stored = R"({"Key": "综合英语", "Tags": ["a", {"c": 1}]})"},
        {.json = "[null, [null], 2]", .stored = "[[], 2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Storing "old" first shows that a value reducing to null removes the key rather than
        // leaving the earlier value.
        defaults.setObject(Value("old"), "record");
        defaults.setObject(*Value::parseJson(c.json), "record");
        // Null members and elements are dropped at every depth: [null, [null], 2] is stored as
        // [[], 2]. Comparing the JSON texts checks the stored structure.
        if (c.stored)
            EXPECT_EQ(defaults.objectForKey("record").toJson(), Value::parseJson(c.stored)->toJson());
        else
            EXPECT_TRUE(defaults.objectForKey("record").isNone());
        EXPECT_TRUE(defaults.synchronize());  // one null never keeps the settings from the file
    }
}

// Eight threads each write their own key 200 times, reading it back and saving every 50th turn,
// interleaved with the others' saves.
TEST_F(UserDefaultsTest, SafeFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string key = "k" + std::to_string(t);
                defaults.setInteger(i, key);
                (void)defaults.integerForKey(key);
                if (i % 50 == 0) defaults.synchronize();
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(defaults.synchronize());
    // Reloading from disk checks that the final save wrote each thread's last value, 199.
    defaults.reload();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(defaults.integerForKey("k" + std::to_string(t)), 199);
}
