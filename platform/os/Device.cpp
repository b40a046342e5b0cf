/*
 * Answers the Device queries. The idiom is a process-wide atomic that setUserInterfaceIdiom writes
 * and userInterfaceIdiom reads from any thread. The machine, system name and release come from a
 * fresh uname call each time. macAddress walks the getifaddrs list and keeps only link-layer
 * addresses.
 */
#include "platform/os/Device.h"

#include <atomic>
#include <cstdio>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <sys/utsname.h>

namespace os {

namespace {
// Phone until setUserInterfaceIdiom is first called.
std::atomic<Device::Idiom> gIdiom{Device::Idiom::Phone};

utsname systemInfo() {
    // Zero-filled, so a failed uname yields empty strings rather than garbage.
    utsname u{};
    ::uname(&u);
    return u;
}
}  // namespace

std::optional<Device::Idiom> Device::idiomNamed(std::string_view name) {
    if (name == "phone") return Idiom::Phone;
    if (name == "pad") return Idiom::Pad;
    if (name == "unspecified") return Idiom::Unspecified;
    return std::nullopt;
}

Device::Idiom Device::userInterfaceIdiom() { return gIdiom.load(); }
void Device::setUserInterfaceIdiom(Idiom idiom) { gIdiom = idiom; }

std::string Device::model() { return systemInfo().machine; }
std::string Device::systemName() { return systemInfo().sysname; }
std::string Device::systemVersion() { return systemInfo().release; }

std::string Device::formatMacAddress(const unsigned char b[6]) {
    // Six pairs and five colons make 17 characters, plus the terminator:
    // {0x00,0x1A,0x2B,0x3C,0x4D,0xFE} gives 00:1A:2B:3C:4D:FE.
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return buf;
}

std::optional<std::string> Device::macAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::map<int, std::string> byIndex;  // interface order is the kernel's index order
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen != 6) continue;
        // An address of all zero bytes is skipped, so an interface with an empty address never
        // wins.
        bool allZero = true;
        for (int k = 0; k < 6; ++k) allZero = allZero && ll->sll_addr[k] == 0;
        if (allZero) continue;
        byIndex.emplace(ll->sll_ifindex, formatMacAddress(ll->sll_addr));
    }
    freeifaddrs(list);
    // The lowest interface index wins, and emplace keeps the first address seen for each index.
    if (byIndex.empty()) return std::nullopt;
    return byIndex.begin()->second;
}

}  // namespace os
