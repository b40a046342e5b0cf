/*
 * Checks os::Bundle, which serves version fields, Info values and localized strings from a
 * resource folder that can be redirected. The fixture saves that folder in SetUp and restores it
 * in TearDown, so a test that points the bundle elsewhere still leaves later tests reading the
 * app's own tables. The tests cover the shipped Info and strings tables, the strings-table parser
 * on its own, and lookups when the folder holds broken files or does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/Bundle.h"
#include "platform/os/Paths.h"

using os::Bundle;
namespace fs = std::filesystem;

class BundleTest : public ::testing::Test {
protected:
    // The path is read before any test changes it. Every redirection below relies on TearDown
    // putting this value back, even when an ASSERT ends the test early.
    void SetUp() override { original = Bundle::resourcePath(); }
    void TearDown() override { Bundle::setResourcePath(original); }
    fs::path original;
};

TEST_F(BundleTest, TheAppsOwnInfoAndStringsTables) {
    EXPECT_EQ(Bundle::shortVersion(), "2.3.1");
    EXPECT_FALSE(Bundle::buildVersion().empty());
    EXPECT_EQ(Bundle::infoValue("CFBundleName").str(), "qbank");
    EXPECT_TRUE(Bundle::infoValue("NoSuchKey").isNone());
    // Every key the app looks up has a text of its own.
    for (const char* key :
         {"alertTitle",        "alertNetwork",  "alertMessage", "requestFaile",    "nodataMessage",   "unLogin",
          "exceptionAlert",    "quit",          "send",         "libraryDwonMess", "againDwonDBMess", "upateExplanation",
          "dataManagement",    "clearLearning", "clearDB",      "clearSuccess",    "clearError",      "unFindTest",
          "firstLoginMessage", "notCaption"})
        EXPECT_NE(Bundle::localizedString(key), key) << key;
    EXPECT_EQ(Bundle::localizedString("alertTitle"), "提示");
    EXPECT_EQ(Bundle::localizedString("下拉刷新"), "下拉刷新");  // not in the table: the key itself
}

TEST_F(BundleTest, StringsTableFormat) {
    const char* text =
        "\xEF\xBB\xBF/* header\n comment */\n"
        "\"plain\" = \"文本\";\n"
        "// line comment\n"
        "\"escapes\" = \"say \\\"hi\\\"\\n\\tback\\\\slash\";\n"
        "\"unicode\" = \"\\U4E2D\\u6587 \\UD83D\\UDE00\";\n"
        "bare_key = \"bare\";   \"spaced\"=\"x\" ; \"Signal %d was raised.\" = \"信号 %d\";\n"
        "\"self\";\n";
    // The text mixes block and line comments, backslash escapes, \U escapes including a pair that
    // joins into one four-byte character, and an unquoted key. It also has several entries on one
    // line with odd spacing, and an entry with no value, which maps to its own key.
    auto t = Bundle::parseStringsTable(text);
    ASSERT_TRUE(t);
    std::map<std::string, std::string> want = {
        {"plain", "文本"},
        {"escapes", "say \"hi\"\n\tback\\slash"},
        {"unicode", "中文 \xF0\x9F\x98\x80"},
        {"bare_key", "bare"},
        {"spaced", "x"},
        {"Signal %d was raised.", "信号 %d"},
        {"self", "self"},
    };
    EXPECT_EQ(*t, want);

    // Each of these must fail the whole parse rather than skip the entry: no semicolon, an
    // unterminated value, no equals sign, an unclosed comment, a short \U escape, no key, and a \U
    // escape that cannot be turned into a character.
    for (const char* bad : {"\"a\" = \"b\"", "\"a\" = \"unterminated;", "\"a\" \"b\";", "/* open comment", "\"a\" = \"\\U12\";",
                            "= \"b\";", "\"a\" = \"\\UDC00\";"})
        EXPECT_FALSE(Bundle::parseStringsTable(bad)) << bad;
    // Empty input is not an error: it parses to an engaged, empty map, unlike the failures above.
    EXPECT_EQ(Bundle::parseStringsTable(""), (std::map<std::string, std::string>{}));
}

TEST_F(BundleTest, FollowsTheResourceFolderAndSurvivesBrokenFiles) {
    os::TempHome dir;
    std::ofstream(dir.path() / "Info.plist") << "<plist><dict><key>CFBundleShortVersionString</key>"
                                                "<string>3.0.12</string></dict></plist>";
    // The unterminated value makes the whole table fail to parse, so the lookup below falls back
    // to the key itself rather than using part of the table.
    std::ofstream(dir.path() / "Localizable.strings") << "\"alertTitle\" = \"broken";
    Bundle::setResourcePath(dir.path());
    EXPECT_EQ(Bundle::shortVersion(), "3.0.12");
    // The plist written here has no build field, so buildVersion is empty and does not read
    // through to the original folder's value.
    EXPECT_EQ(Bundle::buildVersion(), "");
    EXPECT_EQ(Bundle::localizedString("alertTitle"), "alertTitle");
    EXPECT_TRUE(Bundle::pathForResource("Info", "plist"));
    // A name with a parent-directory step is refused, so lookups stay inside the resource folder.
    EXPECT_FALSE(Bundle::pathForResource("../Info", "plist"));

    // A folder that does not exist acts like one with no files: the version is empty and keys come
    // back as themselves.
    Bundle::setResourcePath(dir.path() / "missing");
    EXPECT_EQ(Bundle::shortVersion(), "");
    EXPECT_EQ(Bundle::localizedString("alertTitle"), "alertTitle");

    // Switching back loads the shipped tables again, so nothing from the broken folder is kept.
    Bundle::setResourcePath(original);
    EXPECT_EQ(Bundle::shortVersion(), "2.3.1");
}
