#pragma once
// GLib and GIO, opened on first use rather than with the program: with what they name (mount,
// selinux, blkid, ffi, pcre2...) they cost the dynamic loader a third of the start, and the first
// screen needs none of them. Only the keychain and the network watch use them; included only by
// their sources.
#include <gio/gio.h>
#include <glib-unix.h>

#include <mutex>

namespace os::glib {

// What the app uses of GLib, GObject and GIO, resolved once.
struct Library {
    // GLib
    decltype(&g_free) free = nullptr;
    decltype(&g_strdup) strdup = nullptr;
    decltype(&g_strcmp0) strcmp0 = nullptr;
    decltype(&g_str_hash) str_hash = nullptr;
    decltype(&g_str_equal) str_equal = nullptr;
    decltype(&g_hash_table_new_full) hash_table_new_full = nullptr;
    decltype(&g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&g_hash_table_lookup) hash_table_lookup = nullptr;
    decltype(&g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&g_list_free_full) list_free_full = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&g_error_matches) error_matches = nullptr;
    decltype(&g_clear_error) clear_error = nullptr;
    decltype(&g_main_context_new) main_context_new = nullptr;
    decltype(&g_main_context_unref) main_context_unref = nullptr;
    decltype(&g_main_context_push_thread_default) main_context_push_thread_default = nullptr;
    decltype(&g_main_context_pop_thread_default) main_context_pop_thread_default = nullptr;
    decltype(&g_main_context_iteration) main_context_iteration = nullptr;
    decltype(&g_main_context_invoke) main_context_invoke = nullptr;
    decltype(&g_main_loop_new) main_loop_new = nullptr;
    decltype(&g_main_loop_run) main_loop_run = nullptr;
    decltype(&g_main_loop_quit) main_loop_quit = nullptr;
    decltype(&g_main_loop_unref) main_loop_unref = nullptr;
    decltype(&g_source_set_callback) source_set_callback = nullptr;
    decltype(&g_source_attach) source_attach = nullptr;
    decltype(&g_source_destroy) source_destroy = nullptr;
    decltype(&g_source_unref) source_unref = nullptr;
    decltype(&g_unix_fd_source_new) unix_fd_source_new = nullptr;
    decltype(&g_variant_new) variant_new = nullptr;
    decltype(&g_variant_get) variant_get = nullptr;
    decltype(&g_variant_get_child) variant_get_child = nullptr;
    decltype(&g_variant_get_child_value) variant_get_child_value = nullptr;
    decltype(&g_variant_get_uint32) variant_get_uint32 = nullptr;
    decltype(&g_variant_is_of_type) variant_is_of_type = nullptr;
    decltype(&g_variant_lookup_value) variant_lookup_value = nullptr;
    decltype(&g_variant_n_children) variant_n_children = nullptr;
    decltype(&g_variant_unref) variant_unref = nullptr;
    // GObject
    decltype(&g_object_unref) object_unref = nullptr;
    // GIO
    decltype(&g_io_error_quark) io_error_quark = nullptr;
    decltype(&g_dbus_error_quark) dbus_error_quark = nullptr;
    decltype(&g_bus_get_sync) bus_get_sync = nullptr;
    decltype(&g_bus_watch_name_on_connection) bus_watch_name_on_connection = nullptr;
    decltype(&g_bus_unwatch_name) bus_unwatch_name = nullptr;
    decltype(&g_dbus_address_get_for_bus_sync) dbus_address_get_for_bus_sync = nullptr;
    decltype(&g_dbus_connection_new_for_address_sync) dbus_connection_new_for_address_sync = nullptr;
    decltype(&g_dbus_connection_set_exit_on_close) dbus_connection_set_exit_on_close = nullptr;
    decltype(&g_dbus_connection_call_sync) dbus_connection_call_sync = nullptr;
    decltype(&g_dbus_connection_signal_subscribe) dbus_connection_signal_subscribe = nullptr;
    decltype(&g_dbus_connection_signal_unsubscribe) dbus_connection_signal_unsubscribe = nullptr;
    decltype(&g_dbus_connection_close_sync) dbus_connection_close_sync = nullptr;
};

// GIO (and the GLib and GObject it names), opened by the first call from any thread. Null when a
// library or one of its functions is missing (logged once): no keyring, no network watch.
const Library* library();

// GLib 2.74 can deadlock when two threads make their first GIO objects at once: one, inside a class
// initialiser, waits for a type the other is registering, which waits for the class lock the first
// holds. Each of our threads makes its first D-Bus connection under this lock; after it the types a
// connection needs are registered and the threads go on in parallel.
std::mutex& firstConnectionMutex();

}  // namespace os::glib
