#include "platform/os/UserDefaults.h"

#include "platform/os/LocalTime.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/PropertyList.h"
#include "platform/os/RunLoop.h"

namespace os {

namespace fs = std::filesystem;

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults* defaults = new UserDefaults();  // never destroyed: may be used at exit
    return *defaults;
}

fs::path UserDefaults::filePath() { return Paths::preferences() / "qbank.plist"; }

namespace {

// A settings file that cannot be read is kept aside under a name of its own, never overwritten.
void keepAside(const fs::path& path) {
    std::string stamp = localTimeText("%Y%m%d-%H%M%S");
    fs::path aside = path;
    aside += ".unreadable-" + stamp;
    for (int n = 2; fs::exists(aside); ++n) {
        aside = path;
        aside += ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec)
        log::error("settings file " + path.string() + " cannot be read nor moved aside (" + ec.message() +
                   "); starting from the defaults");
    else
        log::error("settings file " + path.string() + " cannot be read; kept as " + aside.filename().string() +
                   ", starting from the defaults");
}

}  // namespace

// The defaults belong to the app home of the moment: when the home changed (a test's fresh
// home), what was loaded from the old one is dropped and the new file read.
void UserDefaults::followHomeLocked() const {
    fs::path path = filePath();
    if (path == loadedFrom_) return;
    loadedFrom_ = path;
    auto loaded = PropertyList::read(path);
    std::error_code ec;
    if (loaded && loaded->isObject())
        values_ = std::move(*loaded);
    else {
        values_ = Value::object();
        if (fs::exists(path, ec) || fs::is_symlink(path, ec)) keepAside(path);
    }
    dirty_ = false;
}

void UserDefaults::changedLocked() {
    dirty_ = true;
    auto& loop = RunLoop::main();
    if (saveTimer_ && loop.isScheduled(saveTimer_)) return;
    // After the turn's observer: the tree the turn sends does not wait for the file's syncs.
    saveTimer_ = loop.after(0, [this] { RunLoop::main().postAfterTurn([this] { synchronize(); }); });
}

Value UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    followHomeLocked();
    return values_[key];
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    Value v = objectForKey(key);
    if (v.isString()) return v.str();
    if (v.isNumber()) return v.stringValue();
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    Value v = objectForKey(key);
    return (v.isNumber() || v.isString()) && v.boolValue();
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    Value v = objectForKey(key);
    return v.isNumber() || v.isString() ? v.intValue() : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    Value v = objectForKey(key);
    return v.isNumber() || v.isString() ? v.doubleValue() : 0;
}

Value UserDefaults::arrayForKey(const std::string& key) const {
    Value v = objectForKey(key);
    return v.isArray() ? v : Value();
}

Value UserDefaults::dictionaryForKey(const std::string& key) const {
    Value v = objectForKey(key);
    return v.isObject() ? v : Value();
}

namespace {

Value withoutNulls(const Value& value) {
    if (value.isArray()) {
        Value out = Value::array();
        for (const auto& item : value.items())
            if (!item.isNull()) out.push_back(withoutNulls(item));
        return out;
    }
    if (value.isObject()) {
        Value out = Value::object();
        for (const auto& [key, member] : value.members())
            if (!member.isNull()) out.set(key, withoutNulls(member));
        return out;
    }
    return value;
}

}  // namespace

void UserDefaults::setObject(Value value, const std::string& key) {
    if (value.isNone() || value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(mutex_);
    followHomeLocked();
    value = withoutNulls(value);
    // Setting what a key already holds is no change: nothing to write (a start that seeds the
    // same settings again would otherwise sync the file before the first screen is sent).
    if (const Value& held = values_[key]; !held.isNone() && held == value) return;
    values_.set(key, std::move(value));
    changedLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    followHomeLocked();
    if (!values_.contains(key)) return;
    values_.erase(key);
    changedLocked();
}

Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    followHomeLocked();
    return values_;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    followHomeLocked();
    if (!dirty_) return true;
    if (!PropertyList::write(values_, loadedFrom_, PropertyList::Format::Xml)) return false;
    dirty_ = false;
    return true;
}

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    loadedFrom_.clear();
    followHomeLocked();
}

}  // namespace os
