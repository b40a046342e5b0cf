/*
 * Loads GIO at run time on first use and fills one static table of function pointers for the
 * keychain and network-watch code. The result, table or null, is computed once through a
 * function-local static, so a failed load is logged once and never retried. A second
 * function-local static, a mutex, is what each thread holds while making its first D-Bus
 * connection.
 */
#include "platform/os/GLib.h"

#include <string>

#include "platform/os/Log.h"
#include "platform/os/SharedLibrary.h"

namespace os::glib {

const Library* library() {
    // The lambda runs once, even when several threads call at the same moment; every later call
    // returns its cached result, null included.
    static const Library* loaded = []() -> const Library* {
        std::string why;
        // GIO names GObject and GLib, so its handle finds their functions too.
        auto lib = SharedLibrary::open("libgio-2.0.so.0", &why);
        if (!lib) {
            os::log::warning("no GIO (" + why + "): no keyring and no network watch");
            return nullptr;
        }
        // Static so the returned pointer stays valid after the lambda returns; it is filled only
        // on that first run.
        static Library l;
        bool found = true;
        // lib->find runs before found is read, so every name is looked up even after one is
        // missing, and found ends false if any lookup failed.
        auto find = [&](auto& fn, const char* name) { found = lib->find(fn, name) && found; };
        find(l.free, "g_free");
        find(l.strdup, "g_strdup");
        find(l.strcmp0, "g_strcmp0");
        find(l.str_hash, "g_str_hash");
        find(l.str_equal, "g_str_equal");
        find(l.hash_table_new_full, "g_hash_table_new_full");
        find(l.hash_table_insert, "g_hash_table_insert");
        find(l.hash_table_lookup, "g_hash_table_lookup");
        find(l.hash_table_unref, "g_hash_table_unref");
        find(l.list_free_full, "g_list_free_full");
        find(l.error_free, "g_error_free");
        find(l.error_matches, "g_error_matches");
        find(l.clear_error, "g_clear_error");
        find(l.main_context_new, "g_main_context_new");
        find(l.main_context_unref, "g_main_context_unref");
        find(l.main_context_push_thread_default, "g_main_context_push_thread_default");
        find(l.main_context_pop_thread_default, "g_main_context_pop_thread_default");
        find(l.main_context_iteration, "g_main_context_iteration");
        find(l.main_context_invoke, "g_main_context_invoke");
        find(l.main_loop_new, "g_main_loop_new");
        find(l.main_loop_run, "g_main_loop_run");
        find(l.main_loop_quit, "g_main_loop_quit");
        find(l.main_loop_unref, "g_main_loop_unref");
        find(l.source_set_callback, "g_source_set_callback");
        find(l.source_attach, "g_source_attach");
        find(l.source_destroy, "g_source_destroy");
        find(l.source_unref, "g_source_unref");
        find(l.unix_fd_source_new, "g_unix_fd_source_new");
        find(l.variant_new, "g_variant_new");
        find(l.variant_get, "g_variant_get");
        find(l.variant_get_child, "g_variant_get_child");
        find(l.variant_get_child_value, "g_variant_get_child_value");
        find(l.variant_get_uint32, "g_variant_get_uint32");
        find(l.variant_is_of_type, "g_variant_is_of_type");
        find(l.variant_lookup_value, "g_variant_lookup_value");
        find(l.variant_n_children, "g_variant_n_children");
        find(l.variant_unref, "g_variant_unref");
        find(l.object_unref, "g_object_unref");
        find(l.io_error_quark, "g_io_error_quark");
        find(l.dbus_error_quark, "g_dbus_error_quark");
        find(l.bus_get_sync, "g_bus_get_sync");
        find(l.bus_watch_name_on_connection, "g_bus_watch_name_on_connection");
        find(l.bus_unwatch_name, "g_bus_unwatch_name");
        find(l.dbus_address_get_for_bus_sync, "g_dbus_address_get_for_bus_sync");
        find(l.dbus_connection_new_for_address_sync, "g_dbus_connection_new_for_address_sync");
        find(l.dbus_connection_set_exit_on_close, "g_dbus_connection_set_exit_on_close");
        find(l.dbus_connection_call_sync, "g_dbus_connection_call_sync");
        find(l.dbus_connection_signal_subscribe, "g_dbus_connection_signal_subscribe");
        find(l.dbus_connection_signal_unsubscribe, "g_dbus_connection_signal_unsubscribe");
        find(l.dbus_connection_close_sync, "g_dbus_connection_close_sync");
        // One missing function makes the whole table unusable, so callers get null rather than a
        // partly filled table whose null pointers they would have to check one by one.
        if (!found) {
            os::log::warning("GIO lacks a function: no keyring and no network watch");
            return nullptr;
        }
        return &l;
    }();
    return loaded;
}

std::mutex& firstConnectionMutex() {
    // Constructed on the first call, so it exists before any thread can lock it, and every caller
    // shares the same instance.
    static std::mutex m;
    return m;
}

}  // namespace os::glib
