#pragma once
// Network reachability: none when no interface but loopback is up with an address; else mobile
// data (ReachableViaOther) when NetworkManager says the connection is metered, and Wi-Fi (any
// connection that costs nothing per byte, wired too) when it says otherwise or does not answer.
// A started monitor wakes on the kernel's interface messages and NetworkManager's signals
// (NetworkWatch), never on a timer, and posts kChangedNotification (sender: the monitor) on the
// main thread when the status changes. Tests set the status with
// setTestStatus().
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
    // While no monitor runs, a status reading asks NetworkManager again once its last answer is
    // this many seconds old.
    static constexpr double kMeteredMaxAge = 2.0;

    // A monitor of general internet reachability.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    ~Reachability();

    // Main thread. From now on posts the change notification whenever the status differs from
    // the last one this monitor saw (at start, the status of that moment). The watch's first
    // reading is made on its own thread (it opens GIO): until it is in, the status seen at start
    // takes the connection as Wi-Fi, and its arrival notifies when that was not so. Status
    // readings wait for it; whether the network is reachable does not need it.
    bool startNotifier();
    void stopNotifier();
    Status currentReachabilityStatus() const { return currentStatus(); }
    bool isReachable() const { return reachableNow(); }
    // The status this monitor saw last (at start, the one described above).
    Status lastStatus() const { return last_; }
    bool isReachableViaWiFi() const { return currentStatus() == ReachableViaWiFi; }

    // The status now, for the whole process.
    static Status currentStatus();
    // Whether it is other than NotReachable, from the interfaces alone.
    static bool reachableNow();

    // What the kernel says about one interface.
    struct Interface {
        std::string name;
        bool up = false;  // administratively up and running
        bool loopback = false;
        bool hasAddress = false;  // an IPv4 address or a global IPv6 address
    };
    static std::vector<Interface> readInterfaces();

    // NetworkManager's "Metered" property over D-Bus: 0 unknown, 1 yes, 2 no, 3 guess-yes,
    // 4 guess-no; nothing when it does not answer (not running, no bus). The session bus is for
    // tests.
    enum class Bus { System, Session };
    static std::optional<unsigned> networkManagerMetered(Bus bus = Bus::System);
    // None without a usable interface; mobile data when metered is yes or guess-yes; else Wi-Fi.
    static Status statusFrom(const std::vector<Interface>& interfaces, std::optional<unsigned> metered);

    // Tests: every status reading returns status until cleared with nothing. Started monitors
    // look again on the main loop's next turn and notify when it changed.
    static void setTestStatus(std::optional<Status> status);

private:
    Reachability() = default;
    static Status startStatus();

    Status last_ = NotReachable;
    bool running_ = false;

public:
    // Main thread: notifies when the status differs from the last one seen.
    void check();
};

}  // namespace os
