/*
 * Finds the resource folder and answers lookups from it. resourcePath falls back to
 * QBANK_RESOURCES, then a resources folder beside the running executable, then one in the working
 * directory. Info.plist and Localizable.strings are read together into a read-only Tables snapshot
 * that is rebuilt when the folder changes, so each lookup uses one matching pair. A strings table
 * is parsed by a small hand-written parser that refuses the whole file on any error, and keys are
 * then shown as they are.
 */
#include "platform/os/Bundle.h"

#include <atomic>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unistd.h>

#include "platform/os/AtomicFile.h"
#include "platform/os/Encoding.h"
#include "platform/os/Log.h"
#include "platform/os/PropertyList.h"

namespace os {

namespace fs = std::filesystem;

namespace {
// gMutex guards gResources, while the version counter is atomic so it can be read without the
// lock.
std::mutex gMutex;
fs::path gResources;
std::atomic<std::uint64_t> gResourcesVersion{1};

// Info.plist and the strings table, read once per resource folder.
struct Tables {
    fs::path dir;
    Value info;
    std::map<std::string, std::string> strings;
};
std::mutex gTablesMutex;
std::shared_ptr<const Tables> gTables;

// The folder is fetched before gTablesMutex is taken, so the two locks are never held together.
// The cached snapshot is returned while its folder matches and is rebuilt otherwise. A missing or
// non-object Info.plist leaves info empty, and a missing strings file leaves the table empty.
std::shared_ptr<const Tables> tables() {
    fs::path dir = Bundle::resourcePath();
    std::lock_guard lock(gTablesMutex);
    if (gTables && gTables->dir == dir) return gTables;
    auto t = std::make_shared<Tables>(Tables{dir, Value(), {}});
    if (auto info = PropertyList::read(dir / "Info.plist"); info && info->isObject()) t->info = std::move(*info);
    if (auto text = readWholeFile(dir / "Localizable.strings")) {
        if (auto table = Bundle::parseStringsTable(*text))
            t->strings = std::move(*table);
        else
            log::warning((dir / "Localizable.strings").string() + " is malformed; showing keys instead");
    }
    // Callers still holding the old snapshot keep it alive through their shared pointers.
    gTables = t;
    return t;
}

class StringsParser {
public:
    // A leading UTF-8 byte order mark is dropped so it is not read as part of the first key.
    explicit StringsParser(std::string_view text) : s_(text) {
        if (s_.starts_with("\xEF\xBB\xBF")) s_.remove_prefix(3);
    }

    // Reads entries of the form key = value; or key; until the text ends. A stray character, a
    // missing semicolon, or an unterminated comment or string fails the whole table. A later
    // duplicate key replaces the earlier one. For example, "a" = "b"; c; maps a to b and c to c.
    std::optional<std::map<std::string, std::string>> parse() {
        std::map<std::string, std::string> out;
        for (;;) {
            if (!skipSpaceAndComments()) return std::nullopt;
            if (i_ >= s_.size()) return out;
            auto key = token();
            if (!key || !skipSpaceAndComments() || i_ >= s_.size()) return std::nullopt;
            std::string value = *key;  // "key"; alone maps the key to itself
            if (s_[i_] == '=') {
                ++i_;
                if (!skipSpaceAndComments()) return std::nullopt;
                auto v = token();
                if (!v || !skipSpaceAndComments() || i_ >= s_.size()) return std::nullopt;
                value = std::move(*v);
            }
            if (s_[i_] != ';') return std::nullopt;
            ++i_;
            out[*key] = std::move(value);
        }
    }

private:
    bool skipSpaceAndComments() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++i_;
            else if (s_.substr(i_).starts_with("//")) {
                size_t e = s_.find('\n', i_);
                i_ = e == std::string_view::npos ? s_.size() : e + 1;
            } else if (s_.substr(i_).starts_with("/*")) {
                size_t e = s_.find("*/", i_ + 2);
                if (e == std::string_view::npos) return false;
                i_ = e + 2;
            } else
                break;
        }
        return true;
    }

    static bool bareChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '+' ||
               c == '/' || c == ':' || c == '.' || c == '-';
    }

    // An unquoted token is a run of at least one bare character. A quoted token ends at the next
    // unescaped quote, and its escapes are decoded into UTF-8.
    std::optional<std::string> token() {
        if (i_ >= s_.size()) return std::nullopt;
        if (s_[i_] != '"') {
            size_t start = i_;
            while (i_ < s_.size() && bareChar(s_[i_])) ++i_;
            if (i_ == start) return std::nullopt;
            return std::string(s_.substr(start, i_ - start));
        }
        ++i_;
        std::string out;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            char e = s_[i_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'U':
                case 'u': {
                    auto cp = hex4();
                    if (!cp) return std::nullopt;
                    std::uint32_t code = *cp;
                    // A high surrogate followed by \Uxxxx low surrogate makes one character.
                    if (code >= 0xD800 && code <= 0xDBFF && s_.substr(i_).size() >= 6 && s_[i_] == '\\' &&
                        (s_[i_ + 1] == 'U' || s_[i_ + 1] == 'u')) {
                        // The position is saved so that an escape that is not a low surrogate is
                        // read again as its own escape. For example, \UD83D\UDE00 combines to
                        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                        size_t save = i_;
                        i_ += 2;
                        auto low = hex4();
                        if (low && *low >= 0xDC00 && *low <= 0xDFFF)
                            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                        else
                            i_ = save;
                    }
                    // A surrogate left unpaired has no UTF-8 form, so the token fails.
                    if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
                    os::appendUtf8(out, code);
                    break;
                }
                default: out += e;  // \" \\ \' and any other character stand for themselves
            }
        }
        return std::nullopt;  // unterminated text
    }

    // Reads exactly four hex digits in either case and fails when fewer than four characters
    // remain.
    std::optional<std::uint32_t> hex4() {
        if (s_.size() - i_ < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return std::nullopt;
        }
        return v;
    }

    std::string_view s_;
    size_t i_ = 0;
};

fs::path defaultResources() {
    // An empty variable is ignored, as if it were unset.
    if (const char* env = std::getenv("QBANK_RESOURCES"); env && *env) return env;
    std::error_code ec;
    // If the executable's link cannot be read, the working directory is used instead.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path() / "resources";
    return fs::current_path(ec) / "resources";
}
}  // namespace

// The tables snapshot is not cleared here, because tables() sees the new folder on its next call.
void Bundle::setResourcePath(const fs::path& dir) {
    std::lock_guard lock(gMutex);
    gResources = dir;
    ++gResourcesVersion;
}

std::uint64_t Bundle::resourcePathVersion() { return gResourcesVersion.load(); }

fs::path Bundle::resourcePath() {
    std::lock_guard lock(gMutex);
    // The default is worked out on first use and kept until setResourcePath replaces it.
    if (gResources.empty()) gResources = defaultResources();
    return gResources;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& ext) {
    // Names containing .. or starting with / are refused, because an absolute name would replace
    // the folder in the join below.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
    fs::path p = resourcePath() / (ext.empty() ? name : name + "." + ext);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

Value Bundle::infoValue(const std::string& key) { return tables()->info[key]; }

std::string Bundle::shortVersion() { return infoValue("CFBundleShortVersionString").stringValue(); }

std::string Bundle::buildVersion() { return infoValue("CFBundleVersion").stringValue(); }

std::string Bundle::localizedString(const std::string& key) {
    // Holding the snapshot in t keeps the table alive through the find and the copy.
    auto t = tables();
    auto it = t->strings.find(key);
    return it == t->strings.end() ? key : it->second;
}

std::optional<std::map<std::string, std::string>> Bundle::parseStringsTable(std::string_view text) {
    return StringsParser(text).parse();
}

}  // namespace os
