#pragma once
// Writing a whole database file: built under a temporary name in one transaction and moved into
// place only when complete, so a failed or killed run never leaves half a file at the path.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/Database.h"

namespace bankmaker {

inline bool failWith(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

inline bool run(os::Database& d, const char* sql, const os::Database::Params& params = {}) {
    return d.execute(sql, params).has_value();
}

template <typename Fill>
bool writeDatabase(const std::filesystem::path& path, std::string* error, Fill fill) {
    namespace fs = std::filesystem;
    fs::path temp = path;
    temp += ".part-" + std::to_string(::getpid());
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::remove(temp, ec);
    bool ok;
    {
        auto db = os::Database::open(temp, os::Database::Mode::Create, error);
        if (!db) return false;
        ok = db->transaction([&](os::Database& d) { return fill(d); });
        if (!ok) failWith(error, path.filename().string() + ": " + db->lastError());
    }
    if (ok) {
        fs::rename(temp, path, ec);
        if (ec) ok = failWith(error, "cannot write " + path.string() + ": " + ec.message());
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

}  // namespace bankmaker
