#pragma once
// The app's settings: a property list "qbank.plist" under Library/Preferences of the app home.
// A file that cannot be read is moved aside as "qbank.plist.unreadable-<time>" (and logged), and
// the settings start from nothing, so a damaged file is never overwritten.
// Values live in memory; synchronize() writes the file atomically, and every change also
// schedules one write on the main loop's next turn (after the turn's screen update), as the phone
// saves its defaults by itself.
// Safe to call from any thread.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/os/Value.h"

namespace os {

class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    // None when the key is not set.
    Value objectForKey(const std::string& key) const;
    // A text, or a number written as text; nothing for anything else.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Numbers != 0, and texts such as "1" or "YES"; false when missing.
    bool boolForKey(const std::string& key) const;
    // A number (reals truncated), or the leading integer of a text; 0 otherwise.
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // The value when it is an array (or an object); None otherwise.
    Value arrayForKey(const std::string& key) const;
    Value dictionaryForKey(const std::string& key) const;

    // Setting None removes the key. JSON null, which no property list can hold, is left out: a
    // null value removes the key, null members and items inside the value are dropped (so one
    // null never keeps every setting from being saved).
    void setObject(Value value, const std::string& key);
    void setBool(bool value, const std::string& key) { setObject(Value(value), key); }
    void setInteger(std::int64_t value, const std::string& key) { setObject(Value(static_cast<long long>(value)), key); }
    void setDouble(double value, const std::string& key) { setObject(Value(value), key); }
    void removeObjectForKey(const std::string& key);
    // Every key and value, as one object.
    Value dictionaryRepresentation() const;

    // Writes the file when something changed since the last write. False when the write failed.
    bool synchronize();
    // Forgets what is in memory and reads the file of the current app home again. A change of
    // the app home (a test's fresh home) does the same by itself. Unsaved changes are dropped.
    void reload();
    // The file's path under the current app home.
    static std::filesystem::path filePath();

private:
    UserDefaults() = default;
    void followHomeLocked() const;
    void changedLocked();

    mutable std::mutex mutex_;
    mutable std::filesystem::path loadedFrom_;
    mutable Value values_ = Value::object();
    mutable bool dirty_ = false;
    std::uint64_t saveTimer_ = 0;
};

}  // namespace os
