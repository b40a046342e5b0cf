#pragma once
// Facts about the device: the interface idiom (phone or pad, chosen by qbank --idiom), the machine
// and system, and a hardware address in the phone's "%02X:%02X:..." form.
#include <optional>
#include <string>
#include <string_view>

namespace os {

class Device {
public:
    // Unspecified: a device that cannot tell its idiom.
    enum class Idiom { Unspecified = -1, Phone = 0, Pad = 1 };

    // "phone", "pad" or "unspecified"; nothing for another name.
    static std::optional<Idiom> idiomNamed(std::string_view name);
    static Idiom userInterfaceIdiom();
    static void setUserInterfaceIdiom(Idiom idiom);

    // The machine identifier as the system reports it ("x86_64"), the system's name and version.
    static std::string model();
    static std::string systemName();
    static std::string systemVersion();

    // The link-layer address of the first non-loopback interface that has one (in interface
    // order), as six upper-case hex pairs joined by colons; nothing when there is none.
    static std::optional<std::string> macAddress();
    static std::string formatMacAddress(const unsigned char bytes[6]);
};

}  // namespace os
