#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Keychain.h"
#include "platform/os/Log.h"
#include "platform/os/NetworkWatch.h"

using os::Keychain;

namespace {
// The real Secret Service runs when ./dev test set up a private D-Bus session with a keyring.
bool haveSessionBus() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus;
}

std::string freshService() {
    std::random_device rd;
    return "qbank-test-" + std::to_string(rd()) + "-" + std::to_string(rd());
}
}  // namespace

class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveSessionBus()) GTEST_SKIP() << "no D-Bus session: run through ./dev test";
    }
    void TearDown() override {
        if (haveSessionBus()) Keychain::reset(service);
    }
    std::string service = freshService();
};

TEST_F(KeychainTest, WriteReadReplaceReset) {
    EXPECT_FALSE(Keychain::read(service));

    ASSERT_TRUE(Keychain::write(service, "13800000000", "p@ss word"));
    auto item = Keychain::read(service);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "13800000000");
    EXPECT_EQ(item->secret, "p@ss word");

    // One item per service: a second account replaces the first.
    ASSERT_TRUE(Keychain::write(service, " 用户 ", "新密码"));
    item = Keychain::read(service);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, " 用户 ");
    EXPECT_EQ(item->secret, "新密码");

    // Another service is a separate item.
    std::string other = freshService();
    ASSERT_TRUE(Keychain::write(other, "x", "y"));
    EXPECT_TRUE(Keychain::reset(service));
    EXPECT_FALSE(Keychain::read(service));
    EXPECT_TRUE(Keychain::reset(service));  // nothing left to remove is fine
    EXPECT_EQ(Keychain::read(other)->account, "x");

    // A reset on its own thread: the next call sees it done, whichever comes first.
    Keychain::resetSoon(other);
    EXPECT_FALSE(Keychain::read(other));
    ASSERT_TRUE(Keychain::write(other, "x", "y"));
    Keychain::resetSoon(other);
    ASSERT_TRUE(Keychain::write(other, "z", "w"));
    EXPECT_EQ(Keychain::read(other)->account, "z") << "written after the reset, so kept";
    Keychain::reset(other);
}

TEST_F(KeychainTest, EmptyAccountAndSecretAreKept) {
    ASSERT_TRUE(Keychain::write(service, "", ""));
    auto item = Keychain::read(service);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "");
    EXPECT_EQ(item->secret, "");
}

// Without any Secret Service the calls fail cleanly. Run in a child process: the session bus
// connection is made once per process.
TEST(KeychainWithoutServiceTest, ReadFindsNothingAndWriteFails) {
    // A fresh process for the child, not a fork of this one with its bus connection made.
    std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qbank-bus", 1);
            unsetenv("DISPLAY");
            bool ok = !Keychain::write("qbank-test-none", "a", "b") && !Keychain::read("qbank-test-none") &&
                      !Keychain::reset("qbank-test-none");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(KeychainWithoutKeyringTest, SaysOncePlainlyThatTheLoginWillNotBeSaved) {
    // In a fresh process (libsecret keeps its connection), with no bus to reach.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qbank-no-bus", 1);
            unsetenv("DISPLAY");
            os::log::Capture log;
            Keychain::read("qbank-test");
            Keychain::write("qbank-test", "user", "secret");
            Keychain::read("qbank-test");
            bool plain = log.count("no keyring is available, so the login will not be saved") == 1 && log.lines().size() == 1;
            std::exit(plain ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "no keyring is available");
}

// The app's first keychain call (the reset at start) and the network watch's first D-Bus
// connection run on two threads at once. GLib registers the D-Bus types on first use, and two
// threads doing so together could lock each other for ever. Each try is a fresh process (this
// test again, as a child), where nothing is registered yet; a child still stuck after 20 s is
// stopped and counted. The window is a few microseconds wide: the children run eight at a time,
// as the load under which a try hits it about once in two hundred.
TEST_F(KeychainTest, FirstUseBesideTheNetworkWatchFinishes) {
    if (std::getenv("QBANK_FIRST_USE_CHILD")) {
        alarm(20);
        std::atomic<bool> first{false};
        os::NetworkWatch watch(
            os::Reachability::Bus::Session, [](std::optional<unsigned>) {}, [&] { first = true; });
        bool reset = Keychain::reset(service);
        while (!first) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::_Exit(reset ? 0 : 1);
    }
    std::vector<std::string> env{"QBANK_FIRST_USE_CHILD=1"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=KeychainTest.FirstUseBesideTheNetworkWatchFinishes";
    char* argv[] = {self.data(), filter.data(), nullptr};
    int stuck = 0, failed = 0, running = 0;
    auto reap = [&] {
        int status = 0;
        if (waitpid(-1, &status, 0) <= 0) return;
        --running;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            ++stuck;
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failed;
    };
    for (int i = 0; i < 400; ++i) {
        if (running == 8) reap();
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ++running;
    }
    while (running > 0) reap();
    EXPECT_EQ(stuck, 0) << "children locked for ever";
    EXPECT_EQ(failed, 0);
}
