#include "platform/os/Keychain.h"

#include <libsecret/secret.h>

#include <atomic>
#include <mutex>

#include "platform/os/Log.h"

namespace os {

namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {"qbank.KeychainItem",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// libsecret's sync calls share one connection; one call at a time keeps them simple.
std::mutex gMutex;

// No session bus, or no Secret Service on it: a desktop without a keyring.
bool noKeyring(const GError* error) {
    return error && (error->domain == G_IO_ERROR || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                     g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER));
}

void report(const char* what, GError* error) {
    if (noKeyring(error)) {
        // Said once: every later call would only repeat it.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) log::warning("no keyring is available, so the login will not be saved");
        return;
    }
    // The message names the failure only, never the account or the secret.
    log::warning(std::string("keychain ") + what + " failed: " + (error && error->message ? error->message : "unknown"));
}

GHashTable* attributesFor(const std::string& service) {
    GHashTable* attrs = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attrs, g_strdup("service"), g_strdup(service.c_str()));
    return attrs;
}

// Every item of service, unlocked and with its secret loaded; nothing when the service failed.
std::optional<GList*> search(const std::string& service, bool loadSecrets) {
    GError* error = nullptr;
    GHashTable* attrs = attributesFor(service);
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GList* items = secret_service_search_sync(nullptr, schema(), attrs, flags, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) {
        report("search", error);
        g_error_free(error);
        g_list_free_full(items, g_object_unref);
        return std::nullopt;
    }
    return items;
}

std::string accountOf(SecretItem* item) {
    std::string account;
    GHashTable* attrs = secret_item_get_attributes(item);
    if (!attrs) return account;
    if (auto* a = static_cast<const char*>(g_hash_table_lookup(attrs, "account"))) account = a;
    g_hash_table_unref(attrs);
    return account;
}

}  // namespace

std::optional<Keychain::Item> Keychain::read(const std::string& service) {
    std::lock_guard lock(gMutex);
    auto items = search(service, true);
    if (!items || !*items) return std::nullopt;
    std::optional<Item> found;
    // The most recently changed item wins, should more than one exist.
    guint64 newest = 0;
    for (GList* l = *items; l; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        SecretValue* value = secret_item_get_secret(item);
        if (!value) continue;
        gsize len = 0;
        const gchar* bytes = secret_value_get(value, &len);
        guint64 modified = secret_item_get_modified(item);
        if (!found || modified > newest) {
            found = Item{accountOf(item), std::string(bytes ? bytes : "", bytes ? len : 0)};
            newest = modified;
        }
        secret_value_unref(value);
    }
    g_list_free_full(*items, g_object_unref);
    return found;
}

bool Keychain::write(const std::string& service, const std::string& account, const std::string& secret) {
    std::lock_guard lock(gMutex);
    GError* error = nullptr;
    // Stored first and the other accounts' items removed after, so a failure keeps the old item.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GHashTable* attrs = attributesFor(service);
    g_hash_table_insert(attrs, g_strdup("account"), g_strdup(account.c_str()));
    std::string label = "qbank: " + service;
    gboolean ok = secret_service_store_sync(nullptr, schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                            nullptr, &error);
    g_hash_table_unref(attrs);
    secret_value_unref(value);
    if (!ok || error) {
        report("write", error);
        if (error) g_error_free(error);
        return false;
    }
    auto items = search(service, false);
    if (!items) return true;
    for (GList* l = *items; l; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        if (accountOf(item) != account) secret_item_delete_sync(item, nullptr, nullptr);
    }
    g_list_free_full(*items, g_object_unref);
    return true;
}

bool Keychain::reset(const std::string& service) {
    std::lock_guard lock(gMutex);
    auto items = search(service, false);
    if (!items) return false;
    bool ok = true;
    for (GList* l = *items; l; l = l->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), nullptr, &error)) {
            report("reset", error);
            ok = false;
        }
        if (error) g_error_free(error);
    }
    g_list_free_full(*items, g_object_unref);
    return ok;
}

}  // namespace os
