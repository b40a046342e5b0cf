#pragma once
// Network reachability read from the kernel's interfaces: none, Wi-Fi (a wireless interface is
// up with an address) or reachable otherwise. A started monitor watches it by polling on the
// main loop and posts kChangedNotification (sender: the monitor) on the main thread when the
// status changes. Tests set the status with setTestStatus().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/RunLoop.h"

namespace os {

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    enum Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaOther = 2 };
    static constexpr const char* kChangedNotification = "ReachabilityChangedNotification";
    // Seconds between two looks at the interfaces while a monitor runs.
    static constexpr double kPollInterval = 2.0;

    // A monitor of general internet reachability.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    ~Reachability();

    // Main thread. From now on posts the change notification whenever the status differs from
    // the last one this monitor saw (at start, the status of that moment).
    bool startNotifier();
    void stopNotifier();
    Status currentReachabilityStatus() const { return currentStatus(); }
    bool isReachable() const { return currentStatus() != NotReachable; }
    bool isReachableViaWiFi() const { return currentStatus() == ReachableViaWiFi; }

    // The status now, for the whole process.
    static Status currentStatus();

    // What the kernel says about one interface.
    struct Interface {
        std::string name;
        bool up = false;        // administratively up and running
        bool loopback = false;
        bool hasAddress = false;  // an IPv4 address or a global IPv6 address
        bool wireless = false;
    };
    static std::vector<Interface> readInterfaces();
    // Wi-Fi when a usable interface is wireless, other when one is usable, else none.
    static Status statusFromInterfaces(const std::vector<Interface>& interfaces);

    // Tests: every status reading returns status until cleared with nothing. Started monitors
    // look again on the main loop's next turn and notify when it changed.
    static void setTestStatus(std::optional<Status> status);

private:
    Reachability() = default;
    void check();

    Status last_ = NotReachable;
    RunLoop::TimerId poll_ = 0;
    bool running_ = false;
};

}  // namespace os
