#include "platform/os/Reachability.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gio/gio.h>
#include <ifaddrs.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/os/NotificationCenter.h"

namespace os {

namespace {
std::mutex gMutex;
std::optional<Reachability::Status> gTestStatus;
// Started monitors, so that a test status reaches them.
std::vector<std::weak_ptr<Reachability>> gRunning;

// The last answer of NetworkManager, and when it was asked.
std::mutex gMeteredMutex;
std::optional<unsigned> gMetered;
std::optional<std::chrono::steady_clock::time_point> gMeteredAt;

std::optional<unsigned> meteredNow() {
    std::lock_guard lock(gMeteredMutex);
    auto now = std::chrono::steady_clock::now();
    if (!gMeteredAt || now - *gMeteredAt >= std::chrono::duration<double>(Reachability::kPollInterval)) {
        gMetered = Reachability::networkManagerMetered();
        gMeteredAt = now;
    }
    return gMetered;
}
}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::~Reachability() {
    if (poll_) RunLoop::main().cancel(poll_);
}

std::vector<Reachability::Interface> Reachability::readInterfaces() {
    std::map<std::string, Interface> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        Interface& i = byName[a->ifa_name];
        i.name = a->ifa_name;
        i.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        i.loopback = a->ifa_flags & IFF_LOOPBACK;
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) i.hasAddress = true;
        if (a->ifa_addr->sa_family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
            if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
                i.hasAddress = true;
        }
    }
    freeifaddrs(list);
    std::vector<Interface> out;
    for (auto& [name, i] : byName) out.push_back(i);
    return out;
}

std::optional<unsigned> Reachability::networkManagerMetered(Bus bus) {
    GError* error = nullptr;
    GDBusConnection* connection =
        g_bus_get_sync(bus == Bus::System ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        g_clear_error(&error);
        return std::nullopt;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.NetworkManager", "Metered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
    g_object_unref(connection);
    if (!reply) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<unsigned> out;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(value);
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
    return out;
}

Reachability::Status Reachability::statusFrom(const std::vector<Interface>& interfaces, std::optional<unsigned> metered) {
    bool usable = std::any_of(interfaces.begin(), interfaces.end(),
                              [](const Interface& i) { return i.up && !i.loopback && i.hasAddress; });
    if (!usable) return NotReachable;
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

bool Reachability::startNotifier() {
    if (running_) return true;
    running_ = true;
    last_ = currentStatus();
    std::weak_ptr<Reachability> weak = weak_from_this();
    poll_ = RunLoop::main().every(kPollInterval, [weak] {
        if (auto self = weak.lock()) self->check();
    });
    {
        std::lock_guard lock(gMutex);
        std::erase_if(gRunning, [](const auto& w) { return w.expired(); });
        if (!weak.expired()) gRunning.push_back(weak);
    }
    return true;
}

void Reachability::stopNotifier() {
    if (!running_) return;
    running_ = false;
    RunLoop::main().cancel(poll_);
    poll_ = 0;
    std::lock_guard lock(gMutex);
    std::erase_if(gRunning, [this](const auto& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
}

void Reachability::check() {
    if (!running_) return;
    Status now = currentStatus();
    if (now == last_) return;
    last_ = now;
    NotificationCenter::defaultCenter().postNotificationName(kChangedNotification, this,
                                                             Value::object({{"status", Value(static_cast<int>(now))}}));
}

void Reachability::setTestStatus(std::optional<Status> status) {
    std::vector<std::weak_ptr<Reachability>> running;
    {
        std::lock_guard lock(gMutex);
        gTestStatus = status;
        running = gRunning;
    }
    RunLoop::main().post([running] {
        for (auto& w : running)
            if (auto self = w.lock()) self->check();
    });
}

}  // namespace os
