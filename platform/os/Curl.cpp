/*
 * Loads libcurl at run time, resolves the functions the HTTP code calls and runs libcurl's global
 * initialisation before handing them out. The result, a table of function pointers or null, is
 * cached in a function-local static, so every later call gets the same answer without a retry.
 */
#include "platform/os/Curl.h"

#include <string>

#include "platform/os/Log.h"
#include "platform/os/SharedLibrary.h"

namespace os::curl {

const Library* library() {
    // The lambda runs once under C++'s thread-safe initialisation of local statics, so a failure
    // is logged once and is final.
    static const Library* loaded = []() -> const Library* {
        std::string why;
        auto lib = SharedLibrary::open("libcurl.so.4", &why);
        if (!lib) {
            os::log::error("http: no libcurl (" + why + "): requests will fail");
            return nullptr;
        }
        // Static so that the pointer returned outlives the lambda.
        static Library l;
        bool found = true;
        // The lookup is evaluated before the &&, so every name is still tried after one has
        // failed.
        auto find = [&](auto& fn, const char* name) { found = lib->find(fn, name) && found; };
        find(l.easy_init, "curl_easy_init");
        find(l.easy_cleanup, "curl_easy_cleanup");
        find(l.easy_setopt, "curl_easy_setopt");
        find(l.easy_getinfo, "curl_easy_getinfo");
        find(l.easy_strerror, "curl_easy_strerror");
        find(l.multi_init, "curl_multi_init");
        find(l.multi_cleanup, "curl_multi_cleanup");
        find(l.multi_add_handle, "curl_multi_add_handle");
        find(l.multi_remove_handle, "curl_multi_remove_handle");
        find(l.multi_perform, "curl_multi_perform");
        find(l.multi_info_read, "curl_multi_info_read");
        find(l.multi_poll, "curl_multi_poll");
        find(l.multi_wakeup, "curl_multi_wakeup");
        find(l.slist_append, "curl_slist_append");
        find(l.slist_free_all, "curl_slist_free_all");
        find(l.url, "curl_url");
        find(l.url_cleanup, "curl_url_cleanup");
        find(l.url_set, "curl_url_set");
        find(l.url_get, "curl_url_get");
        find(l.free, "curl_free");
        find(l.getdate, "curl_getdate");
        // curl_global_init is needed only here, so it goes into a local rather than the table.
        decltype(&curl_global_init) globalInit = nullptr;
        find(globalInit, "curl_global_init");
        if (!found) {
            os::log::error("http: libcurl lacks a function: requests will fail");
            return nullptr;
        }
        if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            os::log::error("http: libcurl could not be initialised: requests will fail");
            return nullptr;
        }
        return &l;
    }();
    return loaded;
}

}  // namespace os::curl
