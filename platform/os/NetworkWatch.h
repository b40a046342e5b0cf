#pragma once
// What can change reachability, watched instead of looked at again and again: the kernel's
// messages about interfaces and addresses (netlink) and NetworkManager's "Metered" property
// (its change signal, and the name coming and going), on a thread of its own that sleeps until
// one of them arrives. changed runs on that thread, with the metered reading of that moment.
#include <functional>
#include <memory>
#include <optional>

#include "platform/os/Reachability.h"

typedef struct _GDBusConnection GDBusConnection;

namespace os {

class NetworkWatch {
public:
    using Changed = std::function<void(std::optional<unsigned> metered)>;
    // Returns at once: GIO is opened and the first reading of "Metered" made (nothing when nobody
    // answers) on the watch's thread, which then runs firstReading, if given. The readings below
    // wait for that first one, two seconds at the most (a bus that never answers reads as no answer).
    NetworkWatch(Reachability::Bus bus, Changed changed, std::function<void()> firstReading = nullptr);
    ~NetworkWatch();  // stops the thread; changed is not called after it returns
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    std::optional<unsigned> metered() const;
    // Whether the first reading is in (metered() answers without waiting).
    bool ready() const;
    // Whether the kernel's interface messages reach the watch (false where netlink is refused).
    bool watchesInterfaces() const;

    // NetworkManager's "Metered" over this connection; nothing when it does not answer.
    static std::optional<unsigned> askMetered(GDBusConnection* connection);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace os
