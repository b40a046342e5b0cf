#include "platform/os/SharedLibrary.h"

#include <dlfcn.h>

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

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace os
