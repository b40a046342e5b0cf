#include <gtest/gtest.h>

#include <vector>

#include "platform/os/NotificationCenter.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"

using os::Reachability;

class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::RunLoop::main().reset(true);
        os::NotificationCenter::defaultCenter().removeAllObservers();
    }
    void TearDown() override {
        Reachability::setTestStatus(std::nullopt);
        os::NotificationCenter::defaultCenter().removeAllObservers();
        os::RunLoop::main().reset(true);
    }
};

TEST_F(ReachabilityTest, StatusFromTheInterfaces) {
    using I = Reachability::Interface;
    I lo{"lo", true, true, true, false};
    I eth{"eth0", true, false, true, false};
    I ethDown{"eth1", false, false, true, false};
    I ethNoAddress{"eth2", true, false, false, false};
    I wlan{"wlan0", true, false, true, true};
    I wlanDown{"wlan1", false, false, true, true};
    struct Case {
        std::vector<I> interfaces;
        Reachability::Status want;
    };
    Case cases[] = {
        {{}, Reachability::NotReachable},
        {{lo}, Reachability::NotReachable},
        {{lo, ethDown, ethNoAddress, wlanDown}, Reachability::NotReachable},
        {{lo, eth}, Reachability::ReachableViaOther},
        {{lo, wlan}, Reachability::ReachableViaWiFi},
        {{eth, wlan}, Reachability::ReachableViaWiFi},
        {{eth, wlanDown}, Reachability::ReachableViaOther},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Reachability::statusFromInterfaces(cases[i].interfaces), cases[i].want) << "case " << i;
}

TEST_F(ReachabilityTest, ReadsTheMachinesInterfaces) {
    auto list = Reachability::readInterfaces();
    // Loopback is there on any Linux machine and never makes the device reachable.
    bool sawLoopback = false;
    for (auto& i : list)
        if (i.name == "lo") {
            sawLoopback = true;
            EXPECT_TRUE(i.loopback);
            EXPECT_FALSE(i.wireless);
        }
    EXPECT_TRUE(sawLoopback);
    std::vector<Reachability::Interface> loopbackOnly;
    for (auto& i : list)
        if (i.loopback) loopbackOnly.push_back(i);
    EXPECT_EQ(Reachability::statusFromInterfaces(loopbackOnly), Reachability::NotReachable);
}

TEST_F(ReachabilityTest, ChangesAreNotifiedOnTheMainLoop) {
    Reachability::setTestStatus(Reachability::ReachableViaWiFi);
    auto monitor = Reachability::reachabilityForInternetConnection();
    std::vector<int> seen;
    os::NotificationCenter::defaultCenter().addObserverForName(
        Reachability::kChangedNotification, monitor.get(), [&](const os::Notification& n) {
            EXPECT_TRUE(os::RunLoop::isMainThread());
            EXPECT_EQ(n.object, monitor.get());
            seen.push_back(static_cast<Reachability*>(const_cast<void*>(n.object))->currentReachabilityStatus());
            EXPECT_EQ(n.userInfo["status"].intValue(), seen.back());
        });
    ASSERT_TRUE(monitor->startNotifier());
    EXPECT_TRUE(monitor->isReachableViaWiFi());

    Reachability::setTestStatus(Reachability::NotReachable);
    EXPECT_TRUE(seen.empty());  // not before the loop turns
    os::RunLoop::main().drain();
    Reachability::setTestStatus(Reachability::NotReachable);  // no change, no notification
    os::RunLoop::main().drain();
    Reachability::setTestStatus(Reachability::ReachableViaOther);
    os::RunLoop::main().drain();
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_TRUE(monitor->isReachable());
    EXPECT_FALSE(monitor->isReachableViaWiFi());

    monitor->stopNotifier();
    Reachability::setTestStatus(Reachability::NotReachable);
    os::RunLoop::main().advance(Reachability::kPollInterval * 3);
    EXPECT_EQ(seen.size(), 2u);
}
