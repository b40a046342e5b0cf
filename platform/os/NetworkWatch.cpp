#include "platform/os/NetworkWatch.h"

#include "platform/os/GLib.h"
#include "platform/os/Log.h"
#include "platform/os/StartGate.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace os {

namespace {
// Only reached once the watch or a question found the library (glib::library() not null).
const glib::Library& gl() { return *glib::library(); }

// G_VARIANT_TYPE without its check, which would be one more function to look up.
const GVariantType* variantType(const char* text) { return reinterpret_cast<const GVariantType*>(text); }

constexpr const char* kName = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";
constexpr auto kFirstReadingWait = std::chrono::seconds(2);
}  // namespace

std::optional<unsigned> NetworkWatch::askMetered(GDBusConnection* connection) {
    GError* error = nullptr;
    GVariant* reply = gl().dbus_connection_call_sync(connection, kName, kPath, "org.freedesktop.DBus.Properties", "Get",
                                                     gl().variant_new("(ss)", kName, "Metered"), variantType("(v)"),
                                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
    if (!reply) {
        gl().clear_error(&error);
        return std::nullopt;
    }
    std::optional<unsigned> out;
    GVariant* value = nullptr;
    gl().variant_get(reply, "(v)", &value);
    if (value && gl().variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = gl().variant_get_uint32(value);
    if (value) gl().variant_unref(value);
    gl().variant_unref(reply);
    return out;
}

struct NetworkWatch::Impl {
    Reachability::Bus bus;
    Changed changed;
    std::function<void()> firstReading;

    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    bool ready = false;
    std::optional<unsigned> metered;
    bool interfaces = false;

    // The watch thread's own.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    guint signal = 0;
    guint nameWatch = 0;
    int netlink = -1;
    GSource* netlinkSource = nullptr;
    std::thread thread;

    void run() {
        // GIO is opened here, not on the thread that made the watch: that one goes on at once,
        // and once the first screen is out (its loading would hold up every thread started
        // meanwhile).
        startGate::wait();
        if (!glib::library()) {
            setReady(std::nullopt);
            return;
        }
        context = gl().main_context_new();
        loop = gl().main_loop_new(context, false);
        gl().main_context_push_thread_default(context);
        openNetlink();
        connectBus();
        setReady(connection ? askMetered(connection) : std::nullopt);
        gl().main_loop_run(loop);
        if (netlinkSource) {
            gl().source_destroy(netlinkSource);
            gl().source_unref(netlinkSource);
            close(netlink);
        }
        disconnectBus();
        gl().main_context_pop_thread_default(context);
    }

    void setReady(std::optional<unsigned> first) {
        {
            std::lock_guard lock(mutex);
            metered = first;
            ready = true;
        }
        cv.notify_all();
        if (firstReading) firstReading();
    }

    // Whether the first reading came within the bound: a bus that takes the connection and never
    // answers must not freeze the thread that asks (the main thread, for every status reading).
    bool waitReady() const {
        startGate::release();  // needed now
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, kFirstReadingWait, [&] { return ready; });
    }

    void report(std::optional<unsigned> now) {
        {
            std::lock_guard lock(mutex);
            metered = now;
        }
        changed(now);
    }

    void openNetlink() {
        int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd < 0) return;
        sockaddr_nl addr{};
        addr.nl_family = AF_NETLINK;
        addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return;
        }
        netlink = fd;
        interfaces = true;
        GSource* source = gl().unix_fd_source_new(fd, G_IO_IN);
        gl().source_set_callback(source, G_SOURCE_FUNC(+[](gint fd, GIOCondition, gpointer self) -> gboolean {
                                     // One look for a burst of messages: what they say is read again from the interfaces.
                                     char buffer[8192];
                                     while (recv(fd, buffer, sizeof buffer, 0) > 0) {
                                     }
                                     static_cast<Impl*>(self)->interfacesChanged();
                                     return G_SOURCE_CONTINUE;
                                 }),
                                 this, nullptr);
        gl().source_attach(source, context);
        netlinkSource = source;
    }

    void interfacesChanged() {
        // A bus that was not there at the start may be there once the network changes.
        if (!connection) connectBus();
        report(connection ? askMetered(connection) : std::nullopt);
    }

    void connectBus() {
        {
            std::lock_guard first(glib::firstConnectionMutex());
            gchar* address = gl().dbus_address_get_for_bus_sync(
                bus == Reachability::Bus::System ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION, nullptr, nullptr);
            if (!address) return;
            connection = gl().dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            gl().free(address);
        }
        if (!connection) return;
        gl().dbus_connection_set_exit_on_close(connection, false);
        signal = gl().dbus_connection_signal_subscribe(
            connection, kName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, kName, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer self) {
                static_cast<Impl*>(self)->propertiesChanged(parameters);
            },
            this, nullptr);
        // Started, restarted or gone: read again (gone reads as no answer).
        nameWatch = gl().bus_watch_name_on_connection(
            connection, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection* c, const gchar*, const gchar*, gpointer self) {
                static_cast<Impl*>(self)->report(askMetered(c));
            },
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<Impl*>(self)->report(std::nullopt); }, this,
            nullptr);
    }

    void propertiesChanged(GVariant* parameters) {
        if (!gl().variant_is_of_type(parameters, variantType("(sa{sv}as)"))) return;
        GVariant* changedProps = gl().variant_get_child_value(parameters, 1);
        GVariant* invalidated = gl().variant_get_child_value(parameters, 2);
        GVariant* value = gl().variant_lookup_value(changedProps, "Metered", G_VARIANT_TYPE_UINT32);
        bool dropped = false;
        for (gsize i = 0, n = gl().variant_n_children(invalidated); i < n && !dropped; ++i) {
            const gchar* name = nullptr;
            gl().variant_get_child(invalidated, i, "&s", &name);
            dropped = name && gl().strcmp0(name, "Metered") == 0;
        }
        if (value) {
            report(gl().variant_get_uint32(value));
            gl().variant_unref(value);
        } else if (dropped) {
            report(askMetered(connection));
        }
        gl().variant_unref(changedProps);
        gl().variant_unref(invalidated);
    }

    void disconnectBus() {
        if (!connection) return;
        if (nameWatch) gl().bus_unwatch_name(nameWatch);
        if (signal) gl().dbus_connection_signal_unsubscribe(connection, signal);
        gl().dbus_connection_close_sync(connection, nullptr, nullptr);
        gl().object_unref(connection);
        connection = nullptr;
        // What was queued for the subscriptions runs (and finds them gone) before the context goes.
        while (gl().main_context_iteration(context, false)) {
        }
    }
};

NetworkWatch::NetworkWatch(Reachability::Bus bus, Changed changed, std::function<void()> firstReading)
    : impl_(std::make_unique<Impl>()) {
    impl_->bus = bus;
    impl_->changed = std::move(changed);
    impl_->firstReading = std::move(firstReading);
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

NetworkWatch::~NetworkWatch() {
    // Without GLib the thread has ended after its reading; with it, its loop runs once ready.
    if (!impl_->waitReady()) {
        // Stuck in GIO: the thread keeps what it uses for the rest of the process.
        impl_->thread.detach();
        (void)impl_.release();
        return;
    }
    if (impl_->loop)
        gl().main_context_invoke(
            impl_->context,
            [](gpointer loop) -> gboolean {
                gl().main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            impl_->loop);
    impl_->thread.join();
    if (!impl_->loop) return;
    gl().main_loop_unref(impl_->loop);
    gl().main_context_unref(impl_->context);
}

bool NetworkWatch::ready() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ready;
}

std::optional<unsigned> NetworkWatch::metered() const {
    if (!impl_->waitReady()) {
        static std::once_flag told;
        std::call_once(told, [] { log::warning("the D-Bus bus gives no answer: the connection counts as not metered"); });
    }
    std::lock_guard lock(impl_->mutex);
    return impl_->metered;
}

bool NetworkWatch::watchesInterfaces() const {
    (void)impl_->waitReady();
    std::lock_guard lock(impl_->mutex);
    return impl_->interfaces;
}

}  // namespace os
