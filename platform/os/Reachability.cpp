#include "platform/os/Reachability.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <ifaddrs.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/os/NotificationCenter.h"

namespace os {

namespace fs = std::filesystem;

namespace {
std::mutex gMutex;
std::optional<Reachability::Status> gTestStatus;
// Started monitors, so that a test status reaches them.
std::vector<std::weak_ptr<Reachability>> gRunning;

bool isWireless(const std::string& name) {
    std::error_code ec;
    fs::path dir = fs::path("/sys/class/net") / name;
    return fs::exists(dir / "wireless", ec) || fs::exists(dir / "phy80211", ec);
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
    for (auto& [name, i] : byName) {
        i.wireless = isWireless(name);
        out.push_back(i);
    }
    return out;
}

Reachability::Status Reachability::statusFromInterfaces(const std::vector<Interface>& interfaces) {
    Status best = NotReachable;
    for (const auto& i : interfaces) {
        if (!i.up || i.loopback || !i.hasAddress) continue;
        if (i.wireless) return ReachableViaWiFi;
        best = ReachableViaOther;
    }
    return best;
}

Reachability::Status Reachability::currentStatus() {
    {
        std::lock_guard lock(gMutex);
        if (gTestStatus) return *gTestStatus;
    }
    return statusFromInterfaces(readInterfaces());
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
