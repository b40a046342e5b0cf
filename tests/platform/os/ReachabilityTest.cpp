/*
 * Tests Reachability's status logic and the NetworkWatch that feeds it. The pure statusFrom
 * mapping is checked against a table, readInterfaces against the real machine, and change
 * notifications against the main RunLoop, driven by setTestStatus. Bus tests first move the
 * process onto a private dbus-daemon, started once by usePrivateSessionBus. They then serve the
 * Metered property from FakeNetworkManager, which runs its own GLib loop on its own thread. The
 * interface test brings loopback up inside a fresh network namespace, and the silent-bus test runs
 * in a child process so that a hang becomes a failure.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/NetworkWatch.h"
#include "platform/os/NotificationCenter.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"

using os::Reachability;

// Each test starts and ends with a reset main loop and no observers, so timers, posted work or
// observers left by one test cannot fire in the next.
class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::RunLoop::main().reset(true);
        os::NotificationCenter::defaultCenter().removeAllObservers();
    }
    void TearDown() override {
        // Drops any status forced through setTestStatus before the observers go, so it cannot
        // carry into the next test.
        Reachability::setTestStatus(std::nullopt);
        os::NotificationCenter::defaultCenter().removeAllObservers();
        os::RunLoop::main().reset(true);
    }
};

TEST_F(ReachabilityTest, StatusFromTheInterfacesAndTheMeteredFlag) {
    using I = Reachability::Interface;
    // Each of the other three interfaces differs from eth in one flag: lo in the second, ethDown
    // in the first, ethNoAddress in the third.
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
    // Without a usable interface the metered answer is ignored, even 1 or 2. With one, only 1 and
    // 3 give ReachableViaOther; no answer, 0, 2, 4 and the unlisted 9 all give ReachableViaWiFi.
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
    // The case name is streamed into the failure message, so a failing row can be told apart from
    // the others.
    for (const auto& c : cases) EXPECT_EQ(Reachability::statusFrom(c.interfaces, c.metered), c.want) << c.name;
}

// A stand-in for NetworkManager on the session bus: its "Metered" property, read through
// org.freedesktop.DBus.Properties as the app reads the real one.
class FakeNetworkManager {
public:
    // Runs a GLib loop on its own thread with its own context pushed as that thread's default, so
    // the bus connection made in serve dispatches its callbacks there. The constructor returns
    // only after settle has decided ok().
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
        // ready_ is set only by settle, either from the name-acquired or name-lost callback or
        // directly when there is no connection or no parsed XML, so this wait always ends once
        // serve has run.
        cv_.wait(lock, [this] { return ready_; });
    }
    // The quit is queued onto the serving context so it runs on that thread. Everything is
    // released only after the join, once that thread no longer iterates the context.
    ~FakeNetworkManager() {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        if (owner_) g_bus_unown_name(owner_);
        if (connection_) {
            if (object_) g_dbus_connection_unregister_object(connection_, object_);
            // Closing this private connection takes the bus name with it. That is how the watch
            // test sees NetworkManager vanish when the object is reset.
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (info_) g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool ok() const { return owned_; }
    // Changes the property and says so, as NetworkManager does.
    void setMetered(unsigned metered) {
        // Stored first, so a Get arriving after the signal already reads the new value.
        metered_ = metered;
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", "Metered", g_variant_new_uint32(metered));
        // A null destination broadcasts the signal. Its invalidated-properties array is empty,
        // since the new value travels in the changed dictionary.
        g_dbus_connection_emit_signal(
            connection_, nullptr, "/org/freedesktop/NetworkManager", "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", "org.freedesktop.NetworkManager", &changed, nullptr), nullptr);
        // Flushed so the signal has left the connection before setMetered returns to the test.
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

private:
    // Runs on the serving thread after the context push. It makes a new connection of its own
    // rather than the shared session singleton, so closing it in the destructor leaves the tests'
    // own connection alone.
    void serve() {
        static const char* kXml =
            "<node><interface name='org.freedesktop.NetworkManager'>"
            "<property name='Metered' type='u' access='read'/></interface></node>";
        // Only get_property is set; method calls and writes to the read-only property have no
        // handler.
        static const GDBusInterfaceVTable vtable = {
            nullptr,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer self) -> GVariant* {
                return g_variant_new_uint32(static_cast<FakeNetworkManager*>(self)->metered_);
            },
            nullptr,
            {}};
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
            // interfaces[0] is the single interface described by kXml.
            object_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/NetworkManager", info_->interfaces[0],
                                                        &vtable, this, nullptr, nullptr);
            // With no flags, an owner already holding the name makes this a lost name, and
            // settle(false) then makes ok() false.
            owner_ = g_bus_own_name_on_connection(
                connection_, "org.freedesktop.NetworkManager", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNetworkManager*>(self)->settle(true); },
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNetworkManager*>(self)->settle(false); },
                this, nullptr);
        } else {
            settle(false);
        }
    }
    // Only the first call counts, so losing the name after acquiring it leaves owned_ as it was.
    void settle(bool owned) {
        std::lock_guard lock(m_);
        if (ready_) return;
        owned_ = owned;
        ready_ = true;
        cv_.notify_all();
    }

    // Atomic because setMetered writes it on the test thread while the Get handler reads it on the
    // serving thread.
    std::atomic<unsigned> metered_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    // Zero means not registered or not owned, which is how the destructor decides what to release.
    guint object_ = 0, owner_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    bool ready_ = false, owned_ = false;
};

// A session bus of this process's own. The test run's shared session is used by the tests
// running beside this one (another of them owns NetworkManager's name, and the keychain's
// children crowd it), so "nobody answers" and "the stand-in answers" hold only on a bus no other
// test reaches. Started once and ended with the process (GLib keeps its bus connection as long);
// an empty answer says why it cannot be used.
namespace {
std::string usePrivateSessionBus() {
    // The static lambda runs once per process. Later calls return its first verdict, and the
    // daemon stays up for every later bus test.
    static const std::string why = []() -> std::string {
        int out[2];
        // Both ends close on exec; dup2 below puts a copy of the write end on stdout without that
        // flag, so the daemon inherits only that copy.
        if (pipe2(out, O_CLOEXEC) != 0) return "no pipe";
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            // The daemon gets SIGTERM when the test process dies. The getppid check covers a
            // parent that died before prctl took effect.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            dup2(out[1], STDOUT_FILENO);
            // --print-address=1 writes the bus address, ended by a newline, to fd 1, which is now
            // the pipe.
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            _exit(127);
        }
        // The parent's copy of the write end must go, or the read below would never see
        // end-of-file if the child exits without printing.
        close(out[1]);
        std::string address;
        char c = 0;
        while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') address += c;
        close(out[0]);
        // Empty when fork failed (pid is negative, so nothing was read) or when exec failed and
        // the pipe closed unwritten.
        if (address.empty()) return "no dbus-daemon to start";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // GLib reads the address once, at the process's first session connection.
        GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // The printed address carries the daemon's guid. A matching guid on GLib's session
        // connection proves GLib connected to this daemon and not to a session bus it had already
        // opened.
        bool ours = session && address.find(std::string("guid=") + g_dbus_connection_get_guid(session)) != std::string::npos;
        if (session) g_object_unref(session);
        return ours ? "" : "this process already used the shared session bus (run the test alone, as ctest does)";
    }();
    return why;
}
}  // namespace

TEST_F(ReachabilityTest, AsksNetworkManagerWhetherTheConnectionIsMetered) {
    if (auto why = usePrivateSessionBus(); !why.empty()) GTEST_SKIP() << why;
    // On the private bus nobody owns the name yet, so the read must come back empty.
    EXPECT_EQ(Reachability::networkManagerMetered(Reachability::Bus::Session), std::nullopt) << "nobody answers";
    // Each fake owns the name for one iteration and drops it at the end of the body, before the
    // next one takes it.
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
    // Metered 1 turns a usable interface into ReachableViaOther, so NotReachable here shows that
    // loopback interfaces alone are never counted.
    EXPECT_EQ(Reachability::statusFrom(loopbackOnly, 1u), Reachability::NotReachable);
}

TEST_F(ReachabilityTest, ChangesAreNotifiedOnTheMainLoop) {
    // Forced before the monitor exists, so its first reading is already ReachableViaWiFi.
    Reachability::setTestStatus(Reachability::ReachableViaWiFi);
    auto monitor = Reachability::reachabilityForInternetConnection();
    std::vector<int> seen;
    os::NotificationCenter::defaultCenter().addObserverForName(
        Reachability::kChangedNotification, monitor.get(), [&](const os::Notification& n) {
            EXPECT_TRUE(os::RunLoop::isMainThread());
            EXPECT_EQ(n.object, monitor.get());
            seen.push_back(static_cast<Reachability*>(const_cast<void*>(n.object))->currentReachabilityStatus());
            // The status in userInfo must agree with what the monitor reports when asked.
            EXPECT_EQ(n.userInfo["status"].intValue(), seen.back());
        });
    ASSERT_TRUE(monitor->startNotifier());
    EXPECT_TRUE(monitor->isReachableViaWiFi());

    Reachability::setTestStatus(Reachability::NotReachable);
    // Setting the status only schedules the check; the observer runs when the main loop turns.
    EXPECT_TRUE(seen.empty());  // not before the loop turns
    os::RunLoop::main().drain();
    Reachability::setTestStatus(Reachability::NotReachable);  // no change, no notification
    os::RunLoop::main().drain();
    Reachability::setTestStatus(Reachability::ReachableViaOther);
    os::RunLoop::main().drain();
    // The repeated NotReachable added nothing, so the two entries are NotReachable and then
    // ReachableViaOther.
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_TRUE(monitor->isReachable());
    EXPECT_FALSE(monitor->isReachableViaWiFi());

    monitor->stopNotifier();
    Reachability::setTestStatus(Reachability::NotReachable);
    // After stopNotifier, ten seconds on the loop clock bring no further notification.
    os::RunLoop::main().advance(10);
    EXPECT_EQ(seen.size(), 2u);
}

// What the watch reports, as it comes from its thread.
class Reports {
public:
    // The returned callback is called on the watch's thread, so each report is appended under the
    // lock and wakes any waiter.
    os::NetworkWatch::Changed sink() {
        return [this](std::optional<unsigned> metered) {
            std::lock_guard lock(m_);
            seen_.push_back(metered);
            cv_.notify_all();
        };
    }
    // Waits until a report satisfies ok.
    bool waitFor(const std::function<bool(std::optional<unsigned>)>& ok) {
        std::unique_lock lock(m_);
        // Matches any report seen so far, not only new ones. It gives false after five seconds
        // without one.
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return std::any_of(seen_.begin(), seen_.end(), ok); });
    }
    size_t count() {
        std::lock_guard lock(m_);
        return seen_.size();
    }
    // Waits until more than n reports have arrived, also for at most five seconds.
    bool waitForMoreThan(size_t n) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return seen_.size() > n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::optional<unsigned>> seen_;
};

TEST_F(ReachabilityTest, TheWatchFollowsNetworkManagersSignals) {
    if (auto why = usePrivateSessionBus(); !why.empty()) GTEST_SKIP() << why;
    Reports reports;
    // Optional, so the fake can be destroyed and built again while the watch keeps running.
    std::optional<FakeNetworkManager> nm;
    nm.emplace(1u);
    ASSERT_TRUE(nm->ok());
    {
        std::atomic<int> firstReadings{0};
        // The third argument counts the calls that the first reading has been made.
        os::NetworkWatch watch(Reachability::Bus::Session, reports.sink(), [&] { ++firstReadings; });
        EXPECT_EQ(watch.metered(), 1u) << "the first reading, made on the watch's thread, waited for";
        EXPECT_TRUE(watch.ready());
        // Polls for up to 500 × 10 ms, five seconds, for that call.
        for (int i = 0; i < 500 && !firstReadings; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(firstReadings, 1) << "told once, after it";
        nm->setMetered(2);
        EXPECT_TRUE(reports.waitFor([](auto m) { return m == 2u; }));
        EXPECT_EQ(watch.metered(), 2u);
        // Destroying the fake drops its name from the bus, which the watch must report as no
        // answer.
        nm.reset();
        EXPECT_TRUE(reports.waitFor([](auto m) { return !m; })) << "NetworkManager gone reads as no answer";
        EXPECT_EQ(watch.metered(), std::nullopt);
        nm.emplace(3u);
        ASSERT_TRUE(nm->ok());
        EXPECT_TRUE(reports.waitFor([](auto m) { return m == 3u; })) << "and read again when it comes back";
    }
    // Taken after the watch's scope has closed, so any later report would come from a watch
    // already destroyed.
    size_t after = reports.count();
    nm->setMetered(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reports.count(), after) << "nothing after the watch is gone";
}

TEST_F(ReachabilityTest, TheWatchWakesOnTheKernelsInterfaceMessages) {
    // In a network namespace of its own (only a stopped loopback in it), so the machine's stay
    // untouched; the watch's thread, started from this one, shares it.
    Reports reports;
    std::string skipped;
    bool woke = false, watched = false;
    // unshare(CLONE_NEWNET) moves only the calling thread, so a separate thread keeps the test's
    // own thread in the machine's namespace.
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            skipped = "no new network namespace here (needs root)";
            return;
        }
        os::NetworkWatch watch(Reachability::Bus::System, reports.sink());
        watched = watch.watchesInterfaces();
        // Counted before the change, so only reports caused by bringing loopback up make the wait
        // succeed.
        size_t before = reports.count();
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq ifr{};
        std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
        // Reads the current flags, adds IFF_UP through the comma operator and writes them back. A
        // failure at any step leaves up false.
        bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 &&
                  (ifr.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
        if (fd >= 0) close(fd);
        if (!up) {
            skipped = "loopback could not be brought up";
            return;
        }
        woke = reports.waitForMoreThan(before);
    }).join();
    // The skip is decided here, after the join, because GTEST_SKIP has to run on the test's own
    // thread.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_TRUE(watched);
    EXPECT_TRUE(woke) << "no report after the interface changed";
}

// A bus that takes the connection and never answers (a stuck daemon, or a watch stuck inside
// GIO): a reading answers "no answer" after its bound instead of freezing the thread that asks,
// and the watch can still be let go. In a child, so that a hang fails instead of stalling.
TEST(NetworkWatchSilentBusTest, AReadingGivesUpOnABusThatNeverAnswers) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child listens on a Unix socket but never accepts, so a connection sits in the backlog
    // unanswered. The alarm kills a child still stuck after 20 seconds, which fails the exit-code
    // check. Exit 0 needs a reading that is empty, not ready and under five seconds, plus a watch
    // whose destruction returns.
    EXPECT_EXIT(
        {
            alarm(20);
            std::string path = "/tmp/qbank-silent-bus-" + std::to_string(getpid());
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            unlink(path.c_str());
            bool listening = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 4) == 0;
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
            bool gaveUp = false;
            {
                os::NetworkWatch watch(Reachability::Bus::Session, [](std::optional<unsigned>) {});
                auto started = std::chrono::steady_clock::now();
                gaveUp = !watch.metered() && !watch.ready() &&
                         std::chrono::steady_clock::now() - started < std::chrono::seconds(5);
            }
            unlink(path.c_str());
            std::_Exit(listening && gaveUp ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
