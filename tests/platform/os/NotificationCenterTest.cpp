/*
 * Tests the default notification center: which observers a post reaches by name and sender,
 * removal by token or by owner, observers that add or remove others while a post runs, and which
 * thread runs a handler. Each handler appends a tag to the fixture's log, and each test compares
 * that log with the order it expects. The fixture clears the main run loop and every observer
 * before and after each test, because all tests share the one default center.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/os/Dispatch.h"
#include "platform/os/NotificationCenter.h"
#include "platform/os/RunLoop.h"

using os::Notification;
using os::NotificationCenter;
using os::Value;

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, observers or queued blocks from an earlier test would run here too and add
        // entries to the log.
        os::RunLoop::main().reset(true);
        center.removeAllObservers();
    }
    void TearDown() override { center.removeAllObservers(); }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::vector<std::string> log;
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderInOrder) {
    int senderA = 0, senderB = 0;
    center.addObserverForName("changed", nullptr,
                              [&](const Notification& n) { log.push_back("any:" + n.userInfo["status"].stringValue()); });
    center.addObserverForName("changed", &senderA, [&](const Notification&) { log.push_back("fromA"); });
    // An empty name with no sender matches every notification, so this observer logs "all:changed"
    // for both posts.
    center.addObserverForName("", nullptr, [&](const Notification& n) { log.push_back("all:" + n.name); });
    center.addObserverForName("other", nullptr, [&](const Notification&) { log.push_back("other"); });

    center.postNotificationName("changed", &senderA, Value::object({{"status", Value(1)}}));
    center.postNotificationName("changed", &senderB, Value::object({{"status", Value(2)}}));
    // Observers run in the order they were added. A's post reaches the any-sender, the A-only and
    // the all-names observers; B's post skips the A-only one; the "other" observer never runs.
    std::vector<std::string> want = {"any:1", "fromA", "all:changed", "any:2", "all:changed"};
    EXPECT_EQ(log, want);
}

TEST_F(NotificationCenterTest, RemovalByTokenAndByOwner) {
    int owner = 0;
    auto token = center.addObserverForName("n", nullptr, [&](const Notification&) { log.push_back("token"); });
    center.addObserverForName(
        "n", nullptr, [&](const Notification&) { log.push_back("owned1"); }, &owner);
    center.addObserverForName(
        "m", nullptr, [&](const Notification&) { log.push_back("owned2"); }, &owner);
    EXPECT_TRUE(token);

    // Trace: with the token gone, the first "n" post reaches only owned1. Removing the owner's "n"
    // leaves its "m" observer, so the second "n" post logs nothing and the "m" post logs owned2.
    // Removing the owner entirely silences the last "m" post.
    center.removeObserver(token);
    center.postNotificationName("n");
    center.removeObserver(&owner, "n");
    center.postNotificationName("n");
    center.postNotificationName("m");
    center.removeObserver(&owner);
    center.postNotificationName("m");
    std::vector<std::string> want = {"owned1", "owned2"};
    EXPECT_EQ(log, want);
}

TEST_F(NotificationCenterTest, ObserversMayChangeObservationsWhilePosting) {
    NotificationCenter::Token second;
    center.addObserverForName("n", nullptr, [&](const Notification&) {
        log.push_back("first");
        center.removeObserver(second);  // removed before its turn: not called
        center.addObserverForName("n", nullptr, [&](const Notification&) { log.push_back("added"); });
    });
    second = center.addObserverForName("n", nullptr, [&](const Notification&) { log.push_back("second"); });
    // On this post, second is removed before its turn and the newly added observer is not called,
    // so only "first" is logged.
    center.postNotificationName("n");
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    log.clear();
    // Now first runs again and adds yet another observer, and the one added on the previous post
    // runs: "first", "added".
    center.postNotificationName("n");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

TEST_F(NotificationCenterTest, RunsOnThePostingThreadOrOnMainThroughTheMainQueue) {
    std::thread::id seen;
    center.addObserverForName("n", nullptr, [&](const Notification&) { seen = std::this_thread::get_id(); });

    std::thread worker([&] { center.postNotificationName("n"); });
    std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(seen, workerId);

    // The post is queued on the main run loop rather than run on the poster thread. Joining first
    // makes sure the block is queued before drain() runs it here, so the handler sees this
    // thread's id.
    std::thread poster([&] { os::dispatch::mainAsync([&] { center.postNotificationName("n"); }); });
    poster.join();
    os::RunLoop::main().drain();
    EXPECT_EQ(seen, std::this_thread::get_id());
}
