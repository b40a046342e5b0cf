/*
 * Tests os::writeFileAtomically and os::removeTempsOfEndedWriters in a fresh folder under the
 * system temp directory. Temp names carry the target name, a tmp- or unzip- marker, a writer pid
 * and a number. Writing a file sweeps temps whose pid has ended and keeps those of live processes
 * and names that only look alike. Forked children write at the same time as the parent or stop at
 * a named crash point, where os::crashpoint makes the child exit with kExitStatus so the parent
 * can check what the target holds.
 */
#include "platform/os/AtomicFile.h"
#include "platform/os/CrashPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid in the folder name keeps test processes running at once apart; remove_all first
        // clears what an earlier run with the same pid left.
        dir = fs::temp_directory_path() / ("qbank-atomic-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Sorted so comparisons do not depend on directory order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir;
};

// A dead process's pid: a child that has exited and been reaped.
pid_t deadPid() {
    // waitpid reaps the child, so its pid names no process, at least until the system reuses it.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(AtomicFileTest, TempsOfDeadWritersGoAndLiveOnesStay) {
    const fs::path target = dir / "qbank.plist";
    const std::string dead = "qbank.plist.tmp-" + std::to_string(deadPid()) + "-17";
    // The test runner's parent is alive throughout the test, so a temp carrying its pid must stay.
    const std::string live = "qbank.plist.tmp-" + std::to_string(::getppid()) + "-18";
    // Names that only look alike are never touched.
    const std::vector<std::string> kept = {live, "other.plist.tmp-" + std::to_string(deadPid()) + "-1", "qbank.plist.tmp-",
                                           "qbank.plist.tmp-x-1", "qbank.plist.tmp-12"};
    // Each name is written as a target in its own right, so it exists before the sweep; the dead
    // temp is made the same way with an ended pid in its name.
    for (const auto& n : kept) ASSERT_TRUE(os::writeFileAtomically(dir / n, "x"));
    ASSERT_TRUE(os::writeFileAtomically(dir / dead, "half"));

    // Writing the target is what removes the dead writer's temp with the same base name; the
    // expected list is the kept names plus the target, so the write also leaves no temp of its
    // own.
    ASSERT_TRUE(os::writeFileAtomically(target, "whole"));

    std::vector<std::string> want = kept;
    want.push_back("qbank.plist");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(), want);
    EXPECT_EQ(os::readWholeFile(target), "whole");
}

TEST_F(AtomicFileTest, ParentAndForkedChildWritingAtOnceBothSucceed) {
    // The child starts with the parent's generator state; writing the same file, each needs a temp name
    // of its own.
    const fs::path a = dir / "a";
    ASSERT_TRUE(os::writeFileAtomically(a, "warm"));  // seeds this thread's generator before the fork
    pid_t child = ::fork();
    if (child == 0) {
        bool ok = true;
        // The child runs its 200 writes while the parent runs its own; the final listing shows
        // neither left a temp behind.
        for (int i = 0; i < 200; ++i) ok = ok && os::writeFileAtomically(a, std::to_string(i));
        ::_exit(ok ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < 200; ++i) ok = ok && os::writeFileAtomically(a, std::to_string(i));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(ok);
    // Exit status 0 means every one of the child's writes succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
}

TEST_F(AtomicFileTest, AWriterKilledAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    const fs::path target = dir / "la";
    const std::string before(100000, 'o'), after(200000, 'n');
    struct Case {
        const char* point;
        const std::string& holds;
        os::Durability durability;
    };
    // A cache's write skips the flushes, not the rename.
    for (const Case& c : {Case{"atomic.written", before, os::Durability::ThroughPowerCuts},
                          Case{"atomic.renamed", after, os::Durability::ThroughPowerCuts},
                          Case{"atomic.written", before, os::Durability::UntilPowerCuts},
                          Case{"atomic.renamed", after, os::Durability::UntilPowerCuts}}) {
        SCOPED_TRACE(std::string(c.point) + (c.durability == os::Durability::UntilPowerCuts ? " (cache)" : ""));
        ASSERT_TRUE(os::writeFileAtomically(target, before));
        pid_t child = ::fork();
        if (child == 0) {
            // The crash point is set only in the child, so the parent's writes run through;
            // stopping at the written step leaves the old content, at the renamed step the new.
            os::crashpoint::setForTesting(c.point);
            os::writeFileAtomically(target, after, c.durability);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The status must be kExitStatus, showing the crash point fired rather than the write
        // finishing and reaching _exit(0).
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == os::crashpoint::kExitStatus);
        EXPECT_EQ(os::readWholeFile(target), c.holds);
        // The next start removes what the killed writer left; a live writer's file stays.
        const std::string live = "other.tmp-" + std::to_string(::getpid()) + "-1";
        fs::create_directories(dir / "deeper");
        ASSERT_TRUE(os::writeFileAtomically(dir / "deeper" / live, "x"));
        ASSERT_TRUE(os::writeFileAtomically(dir / "deeper" / ("pic.png.unzip-" + std::to_string(deadPid()) + "-3"), "x"));
        // The sweep reaches into subfolders: the dead unzip temp under deeper goes, the live one
        // stays, and the killed child's temp at the top level is gone, leaving only deeper and la.
        os::removeTempsOfEndedWriters(dir);
        EXPECT_EQ(names(), (std::vector<std::string>{"deeper", "la"}));
        EXPECT_EQ(os::readWholeFile(dir / "deeper" / live), "x");
        // Removed so the next case starts with only the target in the folder.
        fs::remove_all(dir / "deeper");
    }
}

}  // namespace
