/*
 * Works out whether the machine has a usable network connection from its interfaces, and from
 * NetworkManager over D-Bus whether that connection is metered. Started monitors sit in gRunning
 * as weak pointers. While any is started, a NetworkWatch posts checkRunning to the main run loop
 * on each reading, as setTestStatus also does. Each monitor compares the new status with its last
 * one and posts kChangedNotification only on a change. A test status, while set, replaces every
 * reading.
 */
#include "platform/os/Reachability.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <ifaddrs.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/os/GLib.h"
#include "platform/os/NetworkWatch.h"
#include "platform/os/NotificationCenter.h"

namespace os {

namespace {
std::mutex gMutex;
std::optional<Reachability::Status> gTestStatus;
// Started monitors, so that a test status and the watch reach them.
std::vector<std::weak_ptr<Reachability>> gRunning;

// While a monitor runs, the watch wakes on what changes the status and holds the metered reading.
std::mutex gWatchMutex;
std::unique_ptr<NetworkWatch> gWatch;

// Without a watch: the last answer of NetworkManager, and when it was asked.
std::mutex gMeteredMutex;
std::optional<unsigned> gMetered;
std::optional<std::chrono::steady_clock::time_point> gMeteredAt;

// Prefers the watch's reading. Without a watch, NetworkManager is asked at most once per
// kMeteredMaxAge seconds, and the answer is cached even when it is nothing.
std::optional<unsigned> meteredNow() {
    {
        std::lock_guard lock(gWatchMutex);
        if (gWatch) return gWatch->metered();
    }
    std::lock_guard lock(gMeteredMutex);
    auto now = std::chrono::steady_clock::now();
    if (!gMeteredAt || now - *gMeteredAt >= std::chrono::duration<double>(Reachability::kMeteredMaxAge)) {
        gMetered = Reachability::networkManagerMetered();
        gMeteredAt = now;
    }
    return gMetered;
}

void checkRunning() {
    // The list is copied so check() runs without gMutex held, because check reaches currentStatus,
    // which takes gMutex, and a std::mutex cannot be taken twice.
    std::vector<std::weak_ptr<Reachability>> running;
    {
        std::lock_guard lock(gMutex);
        running = gRunning;
    }
    for (auto& w : running)
        if (auto self = w.lock()) self->check();
}

// Main thread: the watch runs while some monitor does.
void keepWatch(bool wanted) {
    // Declared before the lock, so a stopped watch is destroyed only after gWatchMutex is
    // released.
    std::unique_ptr<NetworkWatch> gone;
    std::lock_guard lock(gWatchMutex);
    // Its first reading, as each later one, has started monitors look again.
    if (wanted && !gWatch)
        gWatch = std::make_unique<NetworkWatch>(
            Reachability::Bus::System, [](std::optional<unsigned>) { RunLoop::main().post(checkRunning); },
            [] { RunLoop::main().post(checkRunning); });
    else if (!wanted)
        gone = std::move(gWatch);
}

bool anyRunning() {
    std::lock_guard lock(gMutex);
    // Expired entries are pruned here, so a monitor being destroyed no longer counts itself.
    std::erase_if(gRunning, [](const auto& w) { return w.expired(); });
    return !gRunning.empty();
}
}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    // Owned by a shared_ptr from the start, which startNotifier's weak_from_this needs.
    return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::~Reachability() {
    // This object's weak pointer has already expired here, so anyRunning prunes it; the watch
    // stops if no other monitor runs.
    if (running_ && !anyRunning()) keepWatch(false);
}

std::vector<Reachability::Interface> Reachability::readInterfaces() {
    std::map<std::string, Interface> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        Interface& i = byName[a->ifa_name];
        i.name = a->ifa_name;
        // getifaddrs gives one entry per address, merged here by name; an interface counts as up
        // only with both flags set.
        i.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        i.loopback = a->ifa_flags & IFF_LOOPBACK;
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) i.hasAddress = true;
        if (a->ifa_addr->sa_family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
            // Link-local and loopback IPv6 addresses do not count as a usable address.
            if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) i.hasAddress = true;
        }
    }
    freeifaddrs(list);
    std::vector<Interface> out;
    // The map yields each interface once, sorted by name.
    for (auto& [name, i] : byName) out.push_back(i);
    return out;
}

std::optional<unsigned> Reachability::networkManagerMetered(Bus bus) {
    const glib::Library* gl = glib::library();
    if (!gl) return std::nullopt;
    GError* error = nullptr;
    GDBusConnection* connection = gl->bus_get_sync(bus == Bus::System ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION, nullptr,
                                                   &error);
    if (!connection) {
        gl->clear_error(&error);
        return std::nullopt;
    }
    auto out = NetworkWatch::askMetered(connection);
    gl->object_unref(connection);
    return out;
}

Reachability::Status Reachability::statusFrom(const std::vector<Interface>& interfaces, std::optional<unsigned> metered) {
    bool usable = std::any_of(interfaces.begin(), interfaces.end(),
                              [](const Interface& i) { return i.up && !i.loopback && i.hasAddress; });
    if (!usable) return NotReachable;
    // Only the metered values 1 and 3 give ReachableViaOther; any other answer, or none, counts as
    // Wi-Fi. Example: a usable interface with metered 3 gives ReachableViaOther.
    constexpr unsigned kYes = 1, kGuessYes = 3;
    return metered == kYes || metered == kGuessYes ? ReachableViaOther : ReachableViaWiFi;
}

Reachability::Status Reachability::currentStatus() {
    {
        std::lock_guard lock(gMutex);
        if (gTestStatus) return *gTestStatus;
    }
    auto interfaces = readInterfaces();
    return statusFrom(interfaces, meteredNow());
}

bool Reachability::reachableNow() {
    {
        std::lock_guard lock(gMutex);
        if (gTestStatus) return *gTestStatus != NotReachable;
    }
    // Whether the connection is metered never decides whether there is one.
    return statusFrom(readInterfaces(), std::nullopt) != NotReachable;
}

Reachability::Status Reachability::startStatus() {
    {
        std::lock_guard lock(gWatchMutex);
        // Before the watch's first reading, the status comes from interfaces alone, so a usable
        // connection reads as Wi-Fi. gWatchMutex is held while gMutex is taken here; every other
        // function takes these locks one at a time.
        if (gWatch && !gWatch->ready()) {
            std::lock_guard test(gMutex);
            if (gTestStatus) return *gTestStatus;
            return statusFrom(readInterfaces(), std::nullopt);
        }
    }
    return currentStatus();
}

bool Reachability::startNotifier() {
    if (running_) return true;
    // Set before keepWatch so a second call returns at once; last_ is the baseline that check()
    // compares with.
    running_ = true;
    keepWatch(true);
    last_ = startStatus();
    std::weak_ptr<Reachability> weak = weak_from_this();
    std::lock_guard lock(gMutex);
    std::erase_if(gRunning, [](const auto& w) { return w.expired(); });
    // weak is expired when this object is not owned by a shared_ptr, and then it is not
    // registered.
    if (!weak.expired()) gRunning.push_back(weak);
    return true;
}

void Reachability::stopNotifier() {
    if (!running_) return;
    running_ = false;
    {
        std::lock_guard lock(gMutex);
        // Removes this monitor along with any expired entries.
        std::erase_if(gRunning, [this](const auto& w) {
            auto p = w.lock();
            return !p || p.get() == this;
        });
    }
    if (!anyRunning()) keepWatch(false);
}

void Reachability::check() {
    if (!running_) return;
    Status now = currentStatus();
    // Only a change is posted; the user info carries the status as an int.
    if (now == last_) return;
    last_ = now;
    NotificationCenter::defaultCenter().postNotificationName(kChangedNotification, this,
                                                             Value::object({{"status", Value(static_cast<int>(now))}}));
}

void Reachability::setTestStatus(std::optional<Status> status) {
    {
        std::lock_guard lock(gMutex);
        gTestStatus = status;
    }
    // Posted so running monitors compare against the new test status, or against real readings
    // again once it is cleared.
    RunLoop::main().post(checkRunning);
}

}  // namespace os
