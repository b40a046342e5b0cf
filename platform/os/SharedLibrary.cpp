/*
 * Thin wrappers over the dynamic loader. open binds every symbol at load (RTLD_NOW) and keeps them
 * out of the global namespace (RTLD_LOCAL); path asks dlinfo for the link map.
 */
#include "platform/os/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace os {

std::optional<SharedLibrary> SharedLibrary::open(const char* name, std::string* why) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) {
            const char* said = dlerror();
            *why = said ? said : "not found";
        }
        return std::nullopt;
    }
    return SharedLibrary(handle);
}

std::string SharedLibrary::path() const {
    link_map* map = nullptr;
    // Empty when dlinfo fails or gives no name.
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    return map->l_name;
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace os
