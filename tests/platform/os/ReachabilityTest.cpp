#include <gtest/gtest.h>

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/os/NotificationCenter.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"

using os::Reachability;

class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::RunLoop::main().reset(true);
        os::NotificationCenter::defaultCenter().removeAllObservers();
    }
    void TearDown() override {
        Reachability::setTestStatus(std::nullopt);
        os::NotificationCenter::defaultCenter().removeAllObservers();
        os::RunLoop::main().reset(true);
    }
};

TEST_F(ReachabilityTest, StatusFromTheInterfacesAndTheMeteredFlag) {
    using I = Reachability::Interface;
    I lo{"lo", true, true, true};
    I eth{"eth0", true, false, true};
    I ethDown{"eth1", false, false, true};
    I ethNoAddress{"eth2", true, false, false};
    struct Case {
        const char* name;
        std::vector<I> interfaces;
        std::optional<unsigned> metered;
        Reachability::Status want;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, Reachability::NotReachable},
        {"loopback only", {lo}, 1u, Reachability::NotReachable},
        {"nothing usable", {lo, ethDown, ethNoAddress}, 2u, Reachability::NotReachable},
        {"no answer counts as Wi-Fi", {lo, eth}, std::nullopt, Reachability::ReachableViaWiFi},
        {"unknown", {eth}, 0u, Reachability::ReachableViaWiFi},
        {"metered", {eth}, 1u, Reachability::ReachableViaOther},
        {"not metered", {eth}, 2u, Reachability::ReachableViaWiFi},
        {"guessed metered", {eth}, 3u, Reachability::ReachableViaOther},
        {"guessed not metered", {eth}, 4u, Reachability::ReachableViaWiFi},
        {"a value NetworkManager never sends", {eth}, 9u, Reachability::ReachableViaWiFi},
    };
    for (const auto& c : cases) EXPECT_EQ(Reachability::statusFrom(c.interfaces, c.metered), c.want) << c.name;
}

// A stand-in for NetworkManager on the session bus: its "Metered" property, read through
// org.freedesktop.DBus.Properties as the app reads the real one.
class FakeNetworkManager {
public:
    explicit FakeNetworkManager(unsigned metered) : metered_(metered) {
        context_ = g_main_context_new();
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            loop_ = g_main_loop_new(context_, false);
            serve();
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return ready_; });
    }
    ~FakeNetworkManager() {
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
        if (owner_) g_bus_unown_name(owner_);
        if (connection_) {
            if (object_) g_dbus_connection_unregister_object(connection_, object_);
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (info_) g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool ok() const { return owned_; }

private:
    void serve() {
        static const char* kXml =
            "<node><interface name='org.freedesktop.NetworkManager'>"
            "<property name='Metered' type='u' access='read'/></interface></node>";
        static const GDBusInterfaceVTable vtable = {
            nullptr,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
               gpointer self) -> GVariant* { return g_variant_new_uint32(static_cast<FakeNetworkManager*>(self)->metered_); },
            nullptr, {}};
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (address) {
            connection_ = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            g_free(address);
        }
        info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
        if (connection_ && info_) {
            object_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/NetworkManager",
                                                        info_->interfaces[0], &vtable, this, nullptr, nullptr);
            owner_ = g_bus_own_name_on_connection(
                connection_, "org.freedesktop.NetworkManager", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNetworkManager*>(self)->settle(true); },
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNetworkManager*>(self)->settle(false); },
                this, nullptr);
        } else {
            settle(false);
        }
    }
    void settle(bool owned) {
        std::lock_guard lock(m_);
        if (ready_) return;
        owned_ = owned;
        ready_ = true;
        cv_.notify_all();
    }

    unsigned metered_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint object_ = 0, owner_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    bool ready_ = false, owned_ = false;
};

TEST_F(ReachabilityTest, AsksNetworkManagerWhetherTheConnectionIsMetered) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session (./dev test starts one)";
    EXPECT_EQ(Reachability::networkManagerMetered(Reachability::Bus::Session), std::nullopt) << "nobody answers";
    for (unsigned metered : {1u, 4u}) {
        FakeNetworkManager nm(metered);
        ASSERT_TRUE(nm.ok());
        EXPECT_EQ(Reachability::networkManagerMetered(Reachability::Bus::Session), metered);
    }
}

TEST_F(ReachabilityTest, ReadsTheMachinesInterfaces) {
    auto list = Reachability::readInterfaces();
    // Loopback is there on any Linux machine and never makes the device reachable.
    bool sawLoopback = false;
    for (auto& i : list)
        if (i.name == "lo") {
            sawLoopback = true;
            EXPECT_TRUE(i.loopback);
        }
    EXPECT_TRUE(sawLoopback);
    std::vector<Reachability::Interface> loopbackOnly;
    for (auto& i : list)
        if (i.loopback) loopbackOnly.push_back(i);
    EXPECT_EQ(Reachability::statusFrom(loopbackOnly, 1u), Reachability::NotReachable);
}

TEST_F(ReachabilityTest, ChangesAreNotifiedOnTheMainLoop) {
    Reachability::setTestStatus(Reachability::ReachableViaWiFi);
    auto monitor = Reachability::reachabilityForInternetConnection();
    std::vector<int> seen;
    os::NotificationCenter::defaultCenter().addObserverForName(
        Reachability::kChangedNotification, monitor.get(), [&](const os::Notification& n) {
            EXPECT_TRUE(os::RunLoop::isMainThread());
            EXPECT_EQ(n.object, monitor.get());
            seen.push_back(static_cast<Reachability*>(const_cast<void*>(n.object))->currentReachabilityStatus());
            EXPECT_EQ(n.userInfo["status"].intValue(), seen.back());
        });
    ASSERT_TRUE(monitor->startNotifier());
    EXPECT_TRUE(monitor->isReachableViaWiFi());

    Reachability::setTestStatus(Reachability::NotReachable);
    EXPECT_TRUE(seen.empty());  // not before the loop turns
    os::RunLoop::main().drain();
    Reachability::setTestStatus(Reachability::NotReachable);  // no change, no notification
    os::RunLoop::main().drain();
    Reachability::setTestStatus(Reachability::ReachableViaOther);
    os::RunLoop::main().drain();
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_TRUE(monitor->isReachable());
    EXPECT_FALSE(monitor->isReachableViaWiFi());

    monitor->stopNotifier();
    Reachability::setTestStatus(Reachability::NotReachable);
    os::RunLoop::main().advance(Reachability::kPollInterval * 3);
    EXPECT_EQ(seen.size(), 2u);
}
