#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/StartGate.h"

namespace {

using Clock = std::chrono::steady_clock;

// Background work waits while the gate is held: until it is released, or at most its bound.
TEST(StartGateTest, WaitsWhileHeldUntilReleasedOrItsBound) {
    auto began = Clock::now();
    os::startGate::wait();  // nothing holds it
    EXPECT_LT(Clock::now() - began, os::startGate::kMaxWait / 2);

    os::startGate::hold();
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        os::startGate::wait();
        through = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(through);
    os::startGate::release();
    waiter.join();
    EXPECT_TRUE(through);

    // Held and never released (a renderer no page ever opens): the wait ends at its bound.
    os::startGate::hold();
    began = Clock::now();
    os::startGate::wait();
    EXPECT_GE(Clock::now() - began, os::startGate::kMaxWait);
    os::startGate::release();
}

}  // namespace
