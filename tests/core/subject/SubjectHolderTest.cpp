/*
 * Tests SubjectHolder::current, which combines the subject stored in user defaults with the
 * session subject into one Subject snapshot. The snapshot holds the subject's record, its value
 * and its folders. The cases show that the stored subject wins, that only names of letters,
 * digits, underscore and hyphen count, and that an invalid stored name also hides the session's
 * subject. Paths are derived under the current home's caches folder and no folder is created.
 * Readers on other threads always get one subject's complete snapshot. Each test gets its own
 * TempHome, and TearDown clears the session subject set through the static setter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/subject/SubjectHolder.h"
#include "platform/os/Paths.h"
#include "platform/os/UserDefaults.h"

using os::Value;

namespace {

class SubjectHolderTest : public ::testing::Test {
protected:
    // The session subject is set through a static call, so it would otherwise carry into the next
    // test.
    void TearDown() override { SubjectHolder::setSessionSubject({}); }
    static Value subject(const std::string& value) { return Value::object({{"Key", "科目"}, {"Value", value}}); }
    static void remember(const Value& record) { os::UserDefaults::standardUserDefaults().setObject(record, "saveAppName"); }
    os::TempHome home;
};

TEST_F(SubjectHolderTest, TheDefaultsWinAndOnlySafeNamesCount) {
    struct Case {
        const char* name = "";
        // Cases that leave a side empty pass an empty Value to remember and to setSessionSubject
        // as it is.
        Value defaults = {}, session = {};
        std::string expected = {};  // "" for no subject
    };
    // The "../../etc" case shows that an invalid name in the defaults gives no subject even when
    // the session holds a valid one.
    const Case cases[] = {
        {.name = "both set: the defaults win",
         .defaults = subject("quenlowcore"),
         .session = subject("quenlowlisten"),
         .expected = "quenlowcore"},
        {.name = "only the session", .session = subject("quenlowlisten"), .expected = "quenlowlisten"},
        {.name = "neither"},
        {.name = "a path in the defaults is no subject, and hides the session's",
         .defaults = subject("../../etc"),
         .session = subject("quenlowlisten")},
        {.name = "a slash", .session = subject("a/b")},
        {.name = "a space", .session = subject("a b")},
        {.name = "a dot", .session = subject("a.b")},
        {.name = "Chinese", .session = subject("英语")},
        {.name = "empty", .session = subject("")},
        {.name = "not a record", .session = Value("quenlowcore")},
        {.name = "letters, digits, underscore and hyphen", .session = subject("Quen_low-2"), .expected = "Quen_low-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remember(c.defaults);
        SubjectHolder::setSessionSubject(c.session);
        Subject now = SubjectHolder::current();
        EXPECT_EQ(now.value, c.expected);
        // chosen() and an empty record both follow from whether a valid name was found.
        EXPECT_EQ(now.chosen(), !c.expected.empty());
        EXPECT_EQ(now.record.isNone(), c.expected.empty());
        Subject fromWorker;  // the bank is read and installed on worker threads
        // The same answer must come from another thread, as the bank is read there; join()
        // finishes the thread before the check.
        std::thread([&] { fromWorker = SubjectHolder::current(); }).join();
        EXPECT_EQ(fromWorker.value, c.expected);
        if (c.expected.empty()) {
            // Without a subject the derived paths are empty strings rather than paths of a blank
            // name.
            EXPECT_EQ(now.bankPath, "");
            EXPECT_EQ(now.downloadFolder, "");
            EXPECT_EQ(now.pictureFolder, "");
        }
    }
}

TEST_F(SubjectHolderTest, PathsUnderTheCurrentHomeAndNothingMade) {
    remember(subject("quenlowcore"));
    const std::string caches = os::Paths::caches().string();
    Subject s = SubjectHolder::current();
    EXPECT_EQ(s.record["Key"].str(), "科目");
    // Each folder is built from the caches path and the value, for example
    // caches/downloadCache/Update_quenlowcore for downloads, and the working copy sits inside that
    // download folder.
    EXPECT_EQ(s.bankFolder, caches + "/db");
    EXPECT_EQ(s.bankPath, caches + "/db/quenlowcore.db");
    EXPECT_EQ(s.importFolder, caches + "/downloadCache/quenlowcore");
    EXPECT_EQ(s.downloadFolder, caches + "/downloadCache/Update_quenlowcore");
    EXPECT_EQ(s.packetFolder, caches + "/downloadCache/Update_quenlowcore/DBImagePacket");
    EXPECT_EQ(s.pictureFolder, caches + "/imgcache/quenlowcore");
    EXPECT_EQ(s.workingCopyPath, caches + "/downloadCache/Update_quenlowcore/quenlowcore.db");
    // current() only computes these paths; none of these folders exists afterwards.
    for (const auto& folder : {s.bankFolder, s.importFolder, s.downloadFolder, s.pictureFolder})
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;

    // Another home (a test's, or the app's --home) has its own defaults and its own folders.
    os::TempHome other;
    // The new TempHome has fresh defaults without a subject and its own caches path, and the bank
    // folder follows it.
    EXPECT_FALSE(SubjectHolder::current().chosen());
    EXPECT_EQ(SubjectHolder::current().bankFolder, os::Paths::caches().string() + "/db");
}

TEST_F(SubjectHolderTest, ASnapshotStaysWholeWhileTheSubjectChanges) {
    // Readers on workers while the main thread switches the session's subject: every snapshot
    // is one subject's record and paths, never a mix.
    std::atomic<bool> stop{false};
    // mixed counts snapshots whose bank path or record disagree with their own value.
    std::atomic<int> mixed{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                Subject s = SubjectHolder::current();
                ++reads;
                if (s.chosen() &&
                    (s.bankPath.find("/" + s.value + ".db") == std::string::npos || s.record["Value"].str() != s.value))
                    ++mixed;
            }
        });
    // At least 2000 switches between "alpha" and "beta2", and more until the readers have made 100
    // reads, so slow thread start-up cannot leave the race untested.
    for (int i = 0; i < 2000 || reads < 100; ++i) SubjectHolder::setSessionSubject(subject(i % 2 ? "alpha" : "beta2"));
    // The readers stop only after the switching is done, and they are joined before mixed is
    // checked.
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(mixed, 0);
}

}  // namespace
