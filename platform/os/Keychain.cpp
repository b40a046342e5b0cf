#include "platform/os/Keychain.h"

#include <libsecret/secret.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/GLib.h"
#include "platform/os/Log.h"
#include "platform/os/SharedLibrary.h"
#include "platform/os/StartGate.h"

namespace os {

namespace {

// libsecret is opened on first use, as GLib is (GLib.h): the app starts without either.
struct Secret {
    const glib::Library* g = nullptr;
    decltype(&secret_service_search_sync) service_search_sync = nullptr;
    decltype(&secret_service_store_sync) service_store_sync = nullptr;
    decltype(&secret_item_get_attributes) item_get_attributes = nullptr;
    decltype(&secret_item_get_secret) item_get_secret = nullptr;
    decltype(&secret_item_get_modified) item_get_modified = nullptr;
    decltype(&secret_item_delete_sync) item_delete_sync = nullptr;
    decltype(&secret_value_new) value_new = nullptr;
    decltype(&secret_value_get) value_get = nullptr;
    decltype(&secret_value_unref) value_unref = nullptr;
};

// Null without libsecret or GLib: that reads as a desktop without a keyring.
const Secret* secretLibrary() {
    static const Secret* loaded = []() -> const Secret* {
        const glib::Library* g = glib::library();
        if (!g) return nullptr;
        std::string why;
        auto lib = SharedLibrary::open("libsecret-1.so.0", &why);
        if (!lib) {
            log::warning("no libsecret (" + why + "): no keyring is available, so the login will not be saved");
            return nullptr;
        }
        static Secret s;
        s.g = g;
        bool found = true;
        auto find = [&](auto& fn, const char* name) { found = lib->find(fn, name) && found; };
        find(s.service_search_sync, "secret_service_search_sync");
        find(s.service_store_sync, "secret_service_store_sync");
        find(s.item_get_attributes, "secret_item_get_attributes");
        find(s.item_get_secret, "secret_item_get_secret");
        find(s.item_get_modified, "secret_item_get_modified");
        find(s.item_delete_sync, "secret_item_delete_sync");
        find(s.value_new, "secret_value_new");
        find(s.value_get, "secret_value_get");
        find(s.value_unref, "secret_value_unref");
        if (!found) {
            log::warning("libsecret lacks a function: no keyring is available, so the login will not be saved");
            return nullptr;
        }
        // libsecret's first call would connect to the session bus with no lock held (see
        // glib::firstConnectionMutex): connect here first, to the shared bus libsecret then uses.
        // Its reference is kept for the process, as libsecret keeps the bus.
        {
            std::lock_guard first(glib::firstConnectionMutex());
            g->bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        }
        return &s;
    }();
    return loaded;
}

const SecretSchema* schema() {
    static const SecretSchema s = {"qbank.KeychainItem",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// libsecret's sync calls share one connection; one call at a time keeps them simple.
std::mutex gMutex;

// A reset started on a thread of its own (resetSoon); every later call waits for it first, and so
// does the end of the process.
struct Pending {
    std::thread thread;
    void wait() {
        if (!thread.joinable()) return;
        startGate::release();  // needed now
        thread.join();
    }
    ~Pending() { wait(); }
};
std::mutex gPendingMutex;
Pending gPending;

void waitPending() {
    std::lock_guard lock(gPendingMutex);
    gPending.wait();
}

// No session bus, or no Secret Service on it: a desktop without a keyring.
bool noKeyring(const Secret& api, const GError* error) {
    if (!error) return false;
    const glib::Library& g = *api.g;
    GQuark dbus = g.dbus_error_quark();
    return error->domain == g.io_error_quark() || g.error_matches(error, dbus, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g.error_matches(error, dbus, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

void report(const Secret& api, const char* what, GError* error) {
    if (noKeyring(api, error)) {
        // Said once: every later call would only repeat it.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) log::warning("no keyring is available, so the login will not be saved");
        return;
    }
    // The message names the failure only, never the account or the secret.
    log::warning(std::string("keychain ") + what + " failed: " + (error && error->message ? error->message : "unknown"));
}

GHashTable* attributesFor(const Secret& api, const std::string& service) {
    GHashTable* attrs = api.g->hash_table_new_full(api.g->str_hash, api.g->str_equal, api.g->free, api.g->free);
    api.g->hash_table_insert(attrs, api.g->strdup("service"), api.g->strdup(service.c_str()));
    return attrs;
}

// Every item of service, unlocked and with its secret loaded; nothing when the service failed.
std::optional<GList*> search(const Secret& api, const std::string& service, bool loadSecrets) {
    GError* error = nullptr;
    GHashTable* attrs = attributesFor(api, service);
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GList* items = api.service_search_sync(nullptr, schema(), attrs, flags, nullptr, &error);
    api.g->hash_table_unref(attrs);
    if (error) {
        report(api, "search", error);
        api.g->error_free(error);
        api.g->list_free_full(items, api.g->object_unref);
        return std::nullopt;
    }
    return items;
}

std::string accountOf(const Secret& api, SecretItem* item) {
    std::string account;
    GHashTable* attrs = api.item_get_attributes(item);
    if (!attrs) return account;
    if (auto* a = static_cast<const char*>(api.g->hash_table_lookup(attrs, "account"))) account = a;
    api.g->hash_table_unref(attrs);
    return account;
}

}  // namespace

std::optional<Keychain::Item> Keychain::read(const std::string& service) {
    waitPending();
    const Secret* loaded = secretLibrary();
    if (!loaded) return std::nullopt;
    const Secret& api = *loaded;
    std::lock_guard lock(gMutex);
    auto items = search(api, service, true);
    if (!items || !*items) return std::nullopt;
    std::optional<Item> found;
    // The most recently changed item wins, should more than one exist.
    guint64 newest = 0;
    for (GList* l = *items; l; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        SecretValue* value = api.item_get_secret(item);
        if (!value) continue;
        gsize len = 0;
        const gchar* bytes = api.value_get(value, &len);
        guint64 modified = api.item_get_modified(item);
        if (!found || modified > newest) {
            found = Item{accountOf(api, item), std::string(bytes ? bytes : "", bytes ? len : 0)};
            newest = modified;
        }
        api.value_unref(value);
    }
    api.g->list_free_full(*items, api.g->object_unref);
    return found;
}

bool Keychain::write(const std::string& service, const std::string& account, const std::string& secret) {
    waitPending();
    const Secret* loaded = secretLibrary();
    if (!loaded) return false;
    const Secret& api = *loaded;
    std::lock_guard lock(gMutex);
    GError* error = nullptr;
    // Stored first and the other accounts' items removed after, so a failure keeps the old item.
    SecretValue* value = api.value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GHashTable* attrs = attributesFor(api, service);
    api.g->hash_table_insert(attrs, api.g->strdup("account"), api.g->strdup(account.c_str()));
    std::string label = "qbank: " + service;
    gboolean ok = api.service_store_sync(nullptr, schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
                                         &error);
    api.g->hash_table_unref(attrs);
    api.value_unref(value);
    if (!ok || error) {
        report(api, "write", error);
        if (error) api.g->error_free(error);
        return false;
    }
    auto items = search(api, service, false);
    if (!items) return true;
    for (GList* l = *items; l; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        if (accountOf(api, item) != account) api.item_delete_sync(item, nullptr, nullptr);
    }
    api.g->list_free_full(*items, api.g->object_unref);
    return true;
}

bool Keychain::reset(const std::string& service) {
    waitPending();
    return resetNow(service);
}

void Keychain::resetSoon(const std::string& service) {
    std::lock_guard lock(gPendingMutex);
    gPending.wait();
    gPending.thread = std::thread([service] {
        startGate::wait();  // libsecret and GIO are opened once the first screen is out
        resetNow(service);
    });
}

bool Keychain::resetNow(const std::string& service) {
    const Secret* loaded = secretLibrary();
    if (!loaded) return false;
    const Secret& api = *loaded;
    std::lock_guard lock(gMutex);
    auto items = search(api, service, false);
    if (!items) return false;
    bool ok = true;
    for (GList* l = *items; l; l = l->next) {
        GError* error = nullptr;
        if (!api.item_delete_sync(static_cast<SecretItem*>(l->data), nullptr, &error)) {
            report(api, "reset", error);
            ok = false;
        }
        if (error) api.g->error_free(error);
    }
    api.g->list_free_full(*items, api.g->object_unref);
    return ok;
}

}  // namespace os
