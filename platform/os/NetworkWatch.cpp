#include "platform/os/NetworkWatch.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace os {

namespace {
constexpr const char* kName = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";
}  // namespace

std::optional<unsigned> NetworkWatch::askMetered(GDBusConnection* connection) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, kName, kPath, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", kName, "Metered"), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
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

struct NetworkWatch::Impl {
    Reachability::Bus bus;
    Changed changed;

    mutable std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    std::optional<unsigned> metered;
    bool interfaces = false;

    // The watch thread's own.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, false);
    GDBusConnection* connection = nullptr;
    guint signal = 0;
    guint nameWatch = 0;
    int netlink = -1;
    GSource* netlinkSource = nullptr;
    std::thread thread;

    void run() {
        g_main_context_push_thread_default(context);
        openNetlink();
        connectBus();
        {
            std::lock_guard lock(mutex);
            metered = connection ? askMetered(connection) : std::nullopt;
            ready = true;
        }
        cv.notify_all();
        g_main_loop_run(loop);
        if (netlinkSource) {
            g_source_destroy(netlinkSource);
            g_source_unref(netlinkSource);
            close(netlink);
        }
        disconnectBus();
        g_main_context_pop_thread_default(context);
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
        GSource* source = g_unix_fd_source_new(fd, G_IO_IN);
        g_source_set_callback(
            source, G_SOURCE_FUNC(+[](gint fd, GIOCondition, gpointer self) -> gboolean {
                // One look for a burst of messages: what they say is read again from the interfaces.
                char buffer[8192];
                while (recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                static_cast<Impl*>(self)->interfacesChanged();
                return G_SOURCE_CONTINUE;
            }),
            this, nullptr);
        g_source_attach(source, context);
        netlinkSource = source;
    }

    void interfacesChanged() {
        // A bus that was not there at the start may be there once the network changes.
        if (!connection) connectBus();
        report(connection ? askMetered(connection) : std::nullopt);
    }

    void connectBus() {
        gchar* address = g_dbus_address_get_for_bus_sync(
            bus == Reachability::Bus::System ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!address) return;
        connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (!connection) return;
        g_dbus_connection_set_exit_on_close(connection, false);
        signal = g_dbus_connection_signal_subscribe(
            connection, kName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, kName,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer self) { static_cast<Impl*>(self)->propertiesChanged(parameters); },
            this, nullptr);
        // Started, restarted or gone: read again (gone reads as no answer).
        nameWatch = g_bus_watch_name_on_connection(
            connection, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection* c, const gchar*, const gchar*, gpointer self) { static_cast<Impl*>(self)->report(askMetered(c)); },
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<Impl*>(self)->report(std::nullopt); }, this,
            nullptr);
    }

    void propertiesChanged(GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        GVariant* changedProps = g_variant_get_child_value(parameters, 1);
        GVariant* invalidated = g_variant_get_child_value(parameters, 2);
        GVariant* value = g_variant_lookup_value(changedProps, "Metered", G_VARIANT_TYPE_UINT32);
        bool dropped = false;
        for (gsize i = 0, n = g_variant_n_children(invalidated); i < n && !dropped; ++i) {
            const gchar* name = nullptr;
            g_variant_get_child(invalidated, i, "&s", &name);
            dropped = name && g_strcmp0(name, "Metered") == 0;
        }
        if (value) {
            report(g_variant_get_uint32(value));
            g_variant_unref(value);
        } else if (dropped) {
            report(askMetered(connection));
        }
        g_variant_unref(changedProps);
        g_variant_unref(invalidated);
    }

    void disconnectBus() {
        if (!connection) return;
        if (nameWatch) g_bus_unwatch_name(nameWatch);
        if (signal) g_dbus_connection_signal_unsubscribe(connection, signal);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        connection = nullptr;
        // What was queued for the subscriptions runs (and finds them gone) before the context goes.
        while (g_main_context_iteration(context, false)) {
        }
    }
};

NetworkWatch::NetworkWatch(Reachability::Bus bus, Changed changed) : impl_(std::make_unique<Impl>()) {
    impl_->bus = bus;
    impl_->changed = std::move(changed);
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
    std::unique_lock lock(impl_->mutex);
    impl_->cv.wait(lock, [&] { return impl_->ready; });
}

NetworkWatch::~NetworkWatch() {
    g_main_context_invoke(
        impl_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        impl_->loop);
    impl_->thread.join();
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
}

std::optional<unsigned> NetworkWatch::metered() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->metered;
}

bool NetworkWatch::watchesInterfaces() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->interfaces;
}

}  // namespace os
