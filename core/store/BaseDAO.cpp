/*
 * Resolves the chosen subject's bank, download-folder and working-copy paths from a fresh snapshot
 * of SubjectHolder on each call, and opens database files through openFile so the test parameter
 * limit reaches every connection made here. contentKey reads and deciphers the bank's DBVersion
 * record. The patch side opens a working copy through os::DatabaseQueue with scratchWrites
 * applied. It then runs either one transaction, or an attach of the patch file read only with
 * three conversion functions, once the needed columns are confirmed. Failures are logged, and
 * raiseSqlErrorNumber hands the count to the main queue; the bankdao helpers parse id lists, build
 * placeholder lists, step over UTF-8 characters and convert stored text.
 */
#include "core/store/BaseDAO.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_set>

#include "core/store/DESEncrypt.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "qbank_config.h"

namespace fs = std::filesystem;

namespace {

// Zero leaves each database's own limit, since applyParameterLimit only acts on a positive value;
// atomic so it can be set on one thread and read by connections opened on others.
std::atomic<int> testParameterLimit{0};

// A function-local static, so the slot exists on first use; it starts empty, and the call in
// raiseSqlErrorNumber checks for that before calling.
std::function<void()>& sqlErrorCounter() {
    static std::function<void()> counter;
    return counter;
}

// Takes an error_code so a missing or unreadable path gives false instead of throwing; a directory
// also gives false.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// ---- BaseDAO

std::optional<os::Database> BaseDAO::DataSource::open(os::Database::Mode mode) const { return openFile(path, mode); }

BaseDAO::BaseDAO(std::string name) : name_(std::move(name)) {}

// Only the empty name needs a chosen subject: with name "extra" the result is bankFolder +
// "/extra.db" whatever chosen() says.
std::optional<std::string> BaseDAO::getDBPath(const std::string& name) const {
    Subject subject = SubjectHolder::current();
    if (name.empty()) {
        if (!subject.chosen()) return std::nullopt;
        return subject.bankPath;
    }
    return subject.bankFolder + "/" + name + ".db";
}

// A handle is made only for an existing regular file, so it never points at a directory or a
// missing path; the file can still vanish before open is called.
std::optional<BaseDAO::DataSource> BaseDAO::getDataSource(const std::string& name) const {
    auto path = getDBPath(name);
    if (!path || !isRegularFile(*path)) return std::nullopt;
    return DataSource{*path};
}

// The folder is created before the path is returned, and a failure to create it is ignored (the
// error_code is dropped), so the caller learns of it only when opening the file.
std::optional<std::string> BaseDAO::getDBPathUpdate(const std::string& fileName) const {
    Subject subject = SubjectHolder::current();
    if (!subject.chosen()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(subject.downloadFolder, ec);
    return subject.downloadFolder + "/" + (fileName.empty() ? subject.value : fileName);
}

// Both paths come from the one snapshot, so they belong to the same subject even if the choice
// changes meanwhile; the folder is made so the working copy can later be written there.
std::optional<BaseDAO::PatchFiles> BaseDAO::patchFiles() {
    Subject subject = SubjectHolder::current();
    if (!subject.chosen()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(subject.downloadFolder, ec);
    return PatchFiles{subject.workingCopyPath, subject.bankPath};
}

std::optional<BaseDAO::DataSource> BaseDAO::getDataSourceUpdate(const std::string& fileName) const {
    auto path = getDBPathUpdate(fileName);
    if (!path || !isRegularFile(*path)) return std::nullopt;
    return DataSource{*path};
}

// The batch argument is ignored; each call opens the bank anew.
std::optional<std::string> BaseDAO::getDBTime(int) const {
    auto db = openBank();
    if (!db) return std::nullopt;
    return contentKey(*db);
}

// Reads only the first DBVersion row. A failed query is logged, an empty table is not, and both
// give nothing.
std::optional<std::string> BaseDAO::contentKey(os::Database& db) {
    auto rows = db.query("select * from DBVersion limit 1");
    if (!rows) os::log::error("bank: " + db.lastError());
    if (!rows || rows->empty()) return std::nullopt;
    const auto& row = rows->front();
    auto time = row.text("Time");
    if (!time) return std::nullopt;
    std::optional<std::string> sealed = *time;
    const char* recordKey = QBANK_VERSION_RECORD_KEY;
    // Version 3 rows carry five extra leading characters before the sealed text and use the second
    // record key; every other Version uses the first key on the whole Time text.
    if (row.integer("Version") == 3) {
        sealed = bankdao::dropCharacters(*time, 5);
        recordKey = QBANK_VERSION_RECORD_KEY_V3;
    }
    // dropCharacters gives nothing when Time has fewer than five characters.
    if (!sealed) return std::nullopt;
    auto plain = DESEncrypt::decypte(*sealed, recordKey);
    if (!plain) return std::nullopt;
    // The NUL padding survives deciphering, so the text is cut before the length check: sixteen
    // bytes of eight key characters and eight NULs leave an eight-byte key.
    std::string key = bankdao::cutAtNul(std::move(*plain));
    // DES takes eight bytes; a shorter key cannot fill them, so it counts as none.
    if (key.size() < 8) return std::nullopt;
    return key;
}

void BaseDAO::setParameterLimitForTesting(int limit) { testParameterLimit = limit; }

void BaseDAO::setSqlErrorCounter(std::function<void()> counter) { sqlErrorCounter() = std::move(counter); }

// Resolves and checks the file on every call, so a subject change between calls switches the bank;
// DataSource::open defaults to read only.
std::optional<os::Database> BaseDAO::openBank() const {
    auto source = getDataSource(name_);
    if (!source) return std::nullopt;
    return source->open();
}

// Returning false from the callback ends the walk after the first row; any and content tell "no
// row" from "row with NULL Content". Each failure, and Content that is not JSON, gives the default
// (None) Value.
os::Value BaseDAO::firstDocument(const char* sql, const os::Database::Params& params) const {
    auto db = openBank();
    if (!db) return {};
    std::optional<std::string> content;
    bool any = false;
    bool ok = db->each(sql, params, [&](const os::Database::Row& row) {
        any = true;
        content = row.text("Content");
        return false;
    });
    if (!ok) os::log::error("bank: " + db->lastError());
    if (!ok || !any || !content) return {};
    auto parsed = os::Value::parseJson(*content);
    return parsed ? std::move(*parsed) : os::Value();
}

// The open error goes to the log; each connection that opens gets the test parameter limit before
// it is returned.
std::optional<os::Database> BaseDAO::openFile(const std::string& path, os::Database::Mode mode) {
    std::string error;
    auto db = os::Database::open(path, mode, &error);
    if (!db) {
        os::log::error("bank: " + error);
        return std::nullopt;
    }
    applyParameterLimit(*db);
    return db;
}

// Only a positive limit is applied, so the default 0 leaves the connection untouched.
void BaseDAO::applyParameterLimit(os::Database& db) {
    if (int limit = testParameterLimit.load(); limit > 0) db.setParameterLimit(limit);
}

void BaseDAO::scratchWrites(os::Database& db) {
    // A failed step fails the whole patch, and the next patch starts from a fresh copy of the
    // bank, so nothing ever reads a copy that a step left half written: a journal to roll it back
    // from, and syncs, would be work for nothing (the copy is synced once, whole, before it
    // replaces the bank).
    db.execute("PRAGMA synchronous=OFF");
    db.execute("PRAGMA journal_mode=OFF");
}

bool BaseDAO::inWorkingCopyTransaction(const std::string& path, const std::function<bool(os::Database&)>& fn,
                                       std::string* error) {
    bool committed = false;
    bool opened = os::DatabaseQueue(path).inDatabase(
        [&](os::Database& db) {
            scratchWrites(db);
            applyParameterLimit(db);
            committed = db.transaction(fn);
            if (!committed && error) *error = db.lastError();
        },
        error);
    return opened && committed;
}

// result stays nothing on every early return inside the callback (attach or function definition
// failing, a table or column missing) and when fn gives nothing; only then is the fallback logged.
std::optional<bool> BaseDAO::withAttachedPatch(const std::string& path, const std::string& patchPath,
                                               const PatchColumns& columns,
                                               const std::function<std::optional<bool>(os::Database&)>& fn) {
    std::optional<bool> result;
    os::DatabaseQueue(path).inDatabase([&](os::Database& db) {
        scratchWrites(db);
        // Views and triggers of the patch file may not call functions with effects.
        db.execute("PRAGMA trusted_schema=OFF");
        applyParameterLimit(db);
        // Attached as schema "patch", so statements read patch.<table> and write main.<table> of
        // the working copy.
        if (!db.attachReadOnly(patchPath, "patch")) return;
        // Same lenient conversions as the row readers: "12abc" gives 12, an absent text 0, and
        // patch_int32 keeps only the low 32 bits, so 4294967297 becomes 1.
        bool defined = db.defineFunction("patch_integer", [](const std::optional<std::string>& t) -> os::Database::Param {
            return static_cast<long long>(bankdao::integerOf(t));
        }) && db.defineFunction("patch_int32", [](const std::optional<std::string>& t) -> os::Database::Param {
            return static_cast<int>(static_cast<std::int32_t>(bankdao::integerOf(t)));
        }) && db.defineFunction("patch_real", [](const std::optional<std::string>& t) -> os::Database::Param {
            return bankdao::doubleOf(t);
        });
        if (!defined) return;
        // One look at each table's columns; SQLite matches column names without regard to case.
        auto lower = [](std::string s) {
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (const auto& [table, wanted] : columns) {
            std::set<std::string> present;
            bool read = db.each("SELECT name FROM pragma_table_info(?, 'patch')", {table}, [&](const os::Database::Row& row) {
                if (auto name = row.text(0)) present.insert(lower(*name));
                return true;
            });
            if (!read) return;
            for (const auto& column : wanted)
                if (!present.count(lower(column))) return;
        }
        // fn runs inside the queue's callback, while the patch is still attached.
        result = fn(db);
    });
    if (!result) os::log::info("patch: " + fs::path(patchPath).filename().string() + " is read row by row");
    return result;
}

// Logs at once on the calling thread; the count follows later, and only if a counter has been
// installed by then.
void BaseDAO::raiseSqlErrorNumber(const std::string& why) {
    os::log::error("patch: " + why);
    // The counter belongs to the main thread; patches run on the installation worker.
    os::dispatch::mainAsync([] {
        if (auto& count = sqlErrorCounter()) count();
    });
}

// ---- helpers

namespace bankdao {

namespace {

// Only these four ASCII characters count as blanks around an id.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strict decimal read of the whole view with one optional sign and no blanks; nothing for an empty
// text, a lone sign, any other character or overflow.
std::optional<std::int64_t> wholeInteger(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    std::uint64_t v = 0;
    // The negative bound is one larger so INT64_MIN fits: "-9223372036854775808" passes,
    // "9223372036854775808" does not.
    const std::uint64_t bound = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        unsigned d = static_cast<unsigned>(s[i] - '0');
        // Checked before multiplying: v*10+d stays within bound exactly when v <= (bound-d)/10 in
        // integer division.
        if (v > (bound - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    // 0 - v wraps in unsigned arithmetic, giving the two's-complement bits of the negative value.
    return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

}  // namespace

// Splits at every comma, so "1,,2" or "1," fail on an empty token; a repeat keeps its first
// position: " 3, 1,3 " gives {3, 1}.
std::optional<std::vector<std::int64_t>> parseIdList(std::string_view list) {
    std::vector<std::int64_t> ids;
    std::unordered_set<std::int64_t> seen;
    size_t start = 0;
    while (true) {
        size_t end = list.find(',', start);
        std::string_view token = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!token.empty() && isBlank(token.front())) token.remove_prefix(1);
        while (!token.empty() && isBlank(token.back())) token.remove_suffix(1);
        auto id = wholeInteger(token);
        if (!id) return std::nullopt;
        if (seen.insert(*id).second) ids.push_back(*id);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return ids;
}

// Count 3 with prefix "IN (" and suffix ")" gives "IN (?,?,?)"; count 0 gives prefix and suffix
// alone.
std::string placeholders(std::string_view prefix, size_t count, std::string_view suffix) {
    std::string sql(prefix);
    sql.reserve(prefix.size() + 2 * count + suffix.size());
    for (size_t i = 0; i < count; ++i) sql += i ? ",?" : "?";
    sql += suffix;
    return sql;
}

std::optional<std::string> dropCharacters(const std::string& text, size_t n) {
    auto rest = dropCharacters(std::string_view(text), n);
    if (!rest) return std::nullopt;
    return std::string(*rest);
}

// Steps over a lead byte, then over its 10xxxxxx continuation bytes. "éab" (C3 A9 61 62) with n 1
// skips two bytes and leaves "ab"; dropping exactly all characters leaves the empty text.
std::optional<std::string_view> dropCharacters(std::string_view text, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n; ++k) {
        if (i >= text.size()) return std::nullopt;
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(i);
}

// Taken by value, so a moved-in string is cut in place and returned.
std::string cutAtNul(std::string text) {
    auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// strtoll skips leading blanks, reads a sign and digits and stops at the first other character:
// "42x" gives 42, "x" gives 0; values past the range clamp to its limits.
std::int64_t integerOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    return std::strtoll(text->c_str(), nullptr, 10);
}

// strtod likewise reads the longest numeric prefix: "2.5abc" gives 2.5, "abc" gives 0.
double doubleOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    return std::strtod(text->c_str(), nullptr);
}

// NULL binds as SQL NULL, "17" as the integer 17, while " 17" or "17a" stay text, since
// wholeInteger allows no blanks or trailing characters.
os::Database::Param idParam(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    if (auto id = wholeInteger(*text)) return static_cast<long long>(*id);
    return *text;
}

}  // namespace bankdao
