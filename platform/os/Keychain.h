#pragma once
// One saved item per service name (account and secret) in the desktop's Secret Service,
// through libsecret; never in a plain file. Without a Secret Service (no D-Bus session, no
// keyring daemon) reading finds nothing and writing fails, and the log says once that no
// keyring is available.
#include <optional>
#include <string>

namespace os {

class Keychain {
public:
    struct Item {
        std::string account;
        std::string secret;
    };

    // The item saved under service, or nothing.
    static std::optional<Item> read(const std::string& service);
    // Saves account and secret as the one item of service, replacing what was there.
    static bool write(const std::string& service, const std::string& account, const std::string& secret);
    // Removes the item of service. True when nothing of it is left (also when there was none).
    static bool reset(const std::string& service);
    // reset on a thread of its own (opening libsecret and asking the bus would hold up the start);
    // every later call of this class waits for it to end.
    static void resetSoon(const std::string& service);

private:
    static bool resetNow(const std::string& service);
};

}  // namespace os
