#pragma once
// A library opened while the program runs (dlopen), for one the program must start without or
// should not load before it is needed. The library stays loaded for the process.
#include <optional>
#include <string>

namespace os {

class SharedLibrary {
public:
    // The library name, or nothing with why (the loader's words) filled in.
    static std::optional<SharedLibrary> open(const char* name, std::string* why = nullptr);

    // Sets fn to the library's function name; false (fn null) when it has none.
    template <class F>
    bool find(F& fn, const char* name) const {
        fn = reinterpret_cast<F>(symbol(name));
        return fn != nullptr;
    }

    // The file the loader found, with its folder.
    std::string path() const;

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* symbol(const char* name) const;
    void* handle_;
};

}  // namespace os
