#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/os/Keychain.h"
#include "platform/os/Log.h"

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
