/*
 * Tests the main RunLoop and the dispatch helpers built on it. Timers run on the loop's clock,
 * which advance() moves forward without waiting in real time. Work posted from other threads
 * arrives on the main thread in order. One turn runs tasks, due timers, the turn observer and
 * after-turn work in a fixed order. A SerialQueue runs its tasks one at a time, even when a task
 * destroys the queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Dispatch.h"
#include "platform/os/RunLoop.h"
#include "platform/os/Timer.h"

using os::RunLoop;

class RunLoopTest : public ::testing::Test {
protected:
    // Resetting before and after each test keeps timers and queued work from one test out of the
    // next.
    void SetUp() override { RunLoop::main().reset(true); }
    void TearDown() override { RunLoop::main().reset(true); }
};

TEST_F(RunLoopTest, AdvanceFiresTimersInTimeOrderIncludingRearmed) {
    std::vector<std::string> log;
    auto& loop = RunLoop::main();
    loop.after(3, [&] { log.push_back("once@3"); });
    // Logs loop.now() when it fires, which shows the clock standing at each timer's due time
    // rather than at the end of the advance.
    loop.every(2, [&] { log.push_back("every2@" + std::to_string(static_cast<int>(loop.now()))); });
    loop.after(1, [&] {
        log.push_back("once@1");
        // Scheduled at 1 + 1.5 = 2.5, inside the same advance, so a timer added while firing still
        // runs before the advance ends.
        loop.after(1.5, [&] { log.push_back("nested@2.5"); });
    });
    loop.advance(6);
    std::vector<std::string> want = {"once@1", "every2@2", "nested@2.5", "once@3", "every2@4", "every2@6"};
    EXPECT_EQ(log, want);
    EXPECT_DOUBLE_EQ(loop.now(), 6);
}

TEST_F(RunLoopTest, RepeatingTimerCountsAcrossOneLongAdvance) {
    struct Case {
        double interval, advance;
        int fires;
    };
    // Whole intervals that fit into one advance: 100000 / 36000 = 2.77 gives 2; 1.0005 / 0.001 =
    // 1000.5 gives 1000; 1.999 < 2 gives 0.
    for (auto c : {Case{36000, 100000, 2}, Case{0.001, 1.0005, 1000}, Case{2.0, 1.999, 0}}) {
        RunLoop::main().reset(true);
        int n = 0;
        auto t = os::Timer::scheduled(c.interval, true, [&](os::Timer&) { ++n; });
        RunLoop::main().advance(c.advance);
        EXPECT_EQ(n, c.fires) << "interval " << c.interval;
        t->invalidate();
        // Once invalidated, the timer fires no more, even over three further intervals.
        RunLoop::main().advance(c.interval * 3);
        EXPECT_EQ(n, c.fires);
    }
}

TEST_F(RunLoopTest, OneShotTimerFireAndInvalidate) {
    int n = 0;
    auto t = os::Timer::scheduled(2.0, false, [&](os::Timer&) { ++n; });
    EXPECT_TRUE(t->isValid());
    RunLoop::main().advance(1.9);
    EXPECT_EQ(n, 0);
    // 1.9 + 0.2 = 2.1 passes the 2.0 due time, so the single fire happens here.
    RunLoop::main().advance(0.2);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(t->isValid());

    auto early = os::Timer::scheduled(5, false, [&](os::Timer&) { ++n; });
    // fire() runs the callback at once and ends a one-shot timer, so the later advance does not
    // run it a second time.
    early->fire();
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(early->isValid());
    RunLoop::main().advance(10);
    EXPECT_EQ(n, 2);
}

TEST_F(RunLoopTest, TimerMayInvalidateItselfWhileFiring) {
    int n = 0;
    std::weak_ptr<os::Timer> weak;
    {
        auto t = os::Timer::scheduled(1, true, [&](os::Timer& self) {
            if (++n == 3) self.invalidate();
        });
        // Only a weak reference survives the block. The expectation below shows the scheduled
        // timer was kept alive by the loop until it invalidated itself.
        weak = t;
    }
    RunLoop::main().advance(10);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, WorkFromOtherThreadsArrivesOnMainInOrder) {
    std::vector<int> got;
    std::atomic<bool> onMain{true};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            os::dispatch::mainAsync([&, i] {
                if (!RunLoop::isMainThread()) onMain = false;
                got.push_back(i);
            });
    });
    // The worker is joined first, so all 50 tasks are queued before the main loop runs any of
    // them.
    worker.join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return got.size() == 50; }, 5));
    EXPECT_TRUE(onMain);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(got[i], i);
}

// Work queued for after the turn (the settings write) runs after the observer that sends the
// screen, in the same turn when a timer of that turn queued it, and alone it still makes a turn.
TEST_F(RunLoopTest, AfterTurnWorkRunsAfterTheObserver) {
    auto& loop = RunLoop::main();
    std::vector<std::string> order;
    loop.setTurnObserver([&] { order.push_back("observer"); });
    loop.post([&] { order.push_back("task"); });
    loop.after(0, [&] {
        order.push_back("timer");
        loop.postAfterTurn([&] { order.push_back("after"); });
    });
    loop.drain();
    // Within one turn: posted tasks, then due timers, then the observer, then work queued for
    // after the turn, even work that a timer of this turn queued.
    EXPECT_EQ(order, (std::vector<std::string>{"task", "timer", "observer", "after"}));

    order.clear();
    loop.postAfterTurn([&] { order.push_back("alone"); });
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"alone"}));
}

TEST_F(RunLoopTest, SyncOnMainWaitsForTheMainThread) {
    std::atomic<bool> ran{false}, returned{false};
    os::dispatch::globalAsync([&] {
        os::dispatch::syncOnMain([&] { ran = RunLoop::isMainThread(); });
        returned = true;
    });
    // syncOnMain blocks the background task until the main thread runs the block, which happens
    // while runUntil turns the loop.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }, 5));
    EXPECT_TRUE(ran);
    bool inline_ = false;
    // Called on the main thread, it runs the block before returning, without any turn of the loop.
    os::dispatch::syncOnMain([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
}

TEST_F(RunLoopTest, SerialQueueRunsInOrderOneAtATime) {
    os::dispatch::SerialQueue q;
    std::vector<int> got;
    std::atomic<int> running{0};
    bool overlap = false;
    for (int i = 0; i < 20; ++i)
        q.async([&, i] {
            if (++running > 1) overlap = true;
            got.push_back(i);
            --running;
        });
    // An empty sync task returns only after all 20 earlier tasks, which makes reading got and
    // overlap afterwards ordered.
    q.sync([] {});
    EXPECT_FALSE(overlap);
    ASSERT_EQ(got.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(got[i], i);
}

TEST_F(RunLoopTest, SerialQueueDestroyedByItsOwnTaskFinishesTheRest) {
    // Run under the leak checker: the queue's state must go with its thread, not stay behind.
    auto q = std::make_unique<os::dispatch::SerialQueue>();
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    std::atomic<bool> later{false}, queued{false};
    // The queue goes only once the second task is in it (this thread still uses it until then).
    q->async([&q, &queued] {
        while (!queued) std::this_thread::yield();
        q.reset();
    });
    // The sentinel's only owner is this task. Its expiry below proves the task ran and was then
    // freed, after the queue was reset from its own thread.
    q->async([&later, s = std::move(sentinel)] { later = true; });
    queued = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(later);
    EXPECT_TRUE(watch.expired());  // the queued task ran and was released
    EXPECT_EQ(q, nullptr);
}

TEST_F(RunLoopTest, AsyncAfterUsesTheLoopClock) {
    bool fired = false;
    os::dispatch::asyncAfter(2.0, [&] { fired = true; });
    RunLoop::main().drain();
    // A drain runs only work that is already due, and two seconds have not passed on the loop
    // clock.
    EXPECT_FALSE(fired);
    RunLoop::main().advance(2.0);
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, AnIdleLoopSleepsUntilWorkArrives) {
    // With nothing due the loop waits without a time-out, so what another thread adds must wake it:
    // a timer, then a task that stops the loop.
    auto& loop = RunLoop::main();
    loop.reset(false);
    std::vector<std::string> log;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Added from another thread while the loop waits without a time-out, so adding it must
        // wake the loop for the timer to fire after 0.01.
        loop.after(0.01, [&] {
            log.push_back("timer");
            std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                loop.post([&] {
                    log.push_back("task");
                    loop.stop();
                });
            }).detach();
        });
    });
    auto t0 = std::chrono::steady_clock::now();
    loop.run();
    other.join();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "task"}));
    // The five-second bound catches a loop that slept through the additions and was left to hang.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}
