#pragma once
// libcurl, opened on first use rather than with the program: its library and the ones it names
// (TLS, Kerberos, LDAP, SSH...) cost the dynamic loader about as much as everything else the app
// links, and the first screen needs none of them. The one place that knows how it is loaded;
// included only by the HTTP sources.
#include <curl/curl.h>

namespace os::curl {

// What the app uses of libcurl, resolved once.
struct Library {
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_getdate) getdate = nullptr;
};

// libcurl, opened and globally initialised by the first call from any thread. Null when the
// library or one of its functions is missing (logged once): requests then fail.
const Library* library();

}  // namespace os::curl
