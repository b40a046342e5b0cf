/*
 * Implements the SQLite wrapper. A Database owns one SQLiteCpp connection and a small cache of
 * compiled statements. Its row readers all go through steps, which prepares and binds through
 * SQLite's C interface and calls back once per row. walk copies each row's columns as text into a
 * reused DatabaseRow, eachInPlace hands out a view over the live statement, and query and each are
 * built on walk. Failures are caught and kept as lastError rather than thrown. DatabaseQueue runs
 * whole open-use-close cycles one after another on a single process-wide queue.
 */
#include "platform/os/Database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cctype>
#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "platform/os/Dispatch.h"

namespace fs = std::filesystem;

namespace os {

namespace {

// Compares with std::tolower on each byte, so letters match without regard to case one byte at a
// time; texts of unequal length differ at once.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Example: "  -42x" skips the blanks, takes the minus, reads 4 and 2, stops at x and gives -42.
std::int64_t leadingInteger(const std::optional<std::string>& text) {
    if (!text) return 0;
    const std::string& s = *text;
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::int64_t v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        int d = s[i] - '0';
        // Stops before v * 10 + d could pass INT64_MAX and saturates: twenty nines give INT64_MAX,
        // or INT64_MIN after a minus.
        if (v > (INT64_MAX - d) / 10) return negative ? INT64_MIN : INT64_MAX;
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

}  // namespace

// ---- DatabaseRow

std::optional<size_t> DatabaseRow::find(std::string_view name) const {
    // names_ is indexed by the value count, so both lists must have the same length; the first
    // matching column wins.
    for (size_t i = 0; i < values_.size(); ++i)
        if (sameName((*names_)[i], name)) return i;
    return std::nullopt;
}

std::optional<std::string> DatabaseRow::text(std::string_view name) const {
    auto i = find(name);
    // A missing column and a NULL both give nothing; hasColumn tells them apart.
    return i ? values_[*i] : std::nullopt;
}

std::optional<std::string> DatabaseRow::text(size_t index) const {
    return index < values_.size() ? values_[index] : std::nullopt;
}

std::string DatabaseRow::string(std::string_view name) const { return text(name).value_or(""); }

std::int64_t DatabaseRow::integer(std::string_view name) const { return leadingInteger(text(name)); }

std::int64_t DatabaseRow::integer(size_t index) const { return leadingInteger(text(index)); }

std::int64_t DatabaseRow::integerOf(const std::optional<std::string>& text) { return leadingInteger(text); }

bool DatabaseRow::hasColumn(std::string_view name) const { return find(name).has_value(); }

bool DatabaseRow::isNull(std::string_view name) const { return !text(name).has_value(); }

// ---- Database

struct Database::Impl {
    // The path as the caller gave it, returned by path(); the connection may have been opened
    // under a "./"-prefixed name.
    fs::path path;
    std::unique_ptr<SQLite::Database> db;
    std::string lastError;
    // Compiled statements of execute(), kept reset between uses so that a run of the same
    // statement (a patch's thousands of updates) compiles it once. Declared after db: the
    // statements must be finalized before the connection closes.
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> cached;
    // A full cache is emptied all at once rather than trimmed by one; the statement being kept
    // then becomes its only entry.
    static constexpr size_t kMaxCached = 16;

    // A statement for sql with the parameters bound: a cached one when there is one (taken out,
    // so a nested use of the same text compiles its own), else a new one.
    std::unique_ptr<SQLite::Statement> prepare(std::string_view sql, const Params& params, bool fromCache = false) {
        std::unique_ptr<SQLite::Statement> st;
        if (fromCache)
            if (auto it = cached.find(std::string(sql)); it != cached.end()) {
                st = std::move(it->second);
                cached.erase(it);
            }
        // A statement from the cache already had its bindings cleared by keep, so both cases bind
        // from scratch below.
        if (!st) st = std::make_unique<SQLite::Statement>(*db, std::string(sql));
        if (static_cast<size_t>(st->getBindParameterCount()) != params.size())
            throw std::runtime_error("statement takes " + std::to_string(st->getBindParameterCount()) + " parameters, " +
                                     std::to_string(params.size()) + " given");
        for (size_t i = 0; i < params.size(); ++i) {
            int index = static_cast<int>(i + 1);
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // SQLiteCpp's bind with only an index binds NULL; each other alternative goes
                    // to the overload for its type.
                    if constexpr (std::is_same_v<T, std::monostate>)
                        st->bind(index);
                    else
                        st->bind(index, v);
                },
                params[i].value());
        }
        return st;
    }

    void keep(std::string_view sql, std::unique_ptr<SQLite::Statement> st) {
        // Reset and cleared so the next user starts from the first row with no values left from
        // this run.
        st->reset();
        st->clearBindings();
        if (cached.size() >= kMaxCached) cached.clear();
        // If a nested use already put back a statement under the same text, this one replaces it
        // and the older one is finalized.
        cached[std::string(sql)] = std::move(st);
    }
};

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

std::optional<Database> Database::open(const fs::path& path, Mode mode, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Database> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::error_code ec;
    // Create leaves a missing file for SQLite to make; the other modes stop here, before SQLite is
    // asked, when no regular file is at the path (a directory fails too).
    if (mode != Mode::Create && !fs::is_regular_file(path, ec)) return fail("no database file at " + path.string());
    int flags = mode == Mode::ReadOnly    ? SQLite::OPEN_READONLY
                : mode == Mode::ReadWrite ? SQLite::OPEN_READWRITE
                                          : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    // URIs are allowed so that attachReadOnly can ask for reading only; a relative name that
    // would read as one stays a file name.
    flags |= SQLite::OPEN_URI;
    std::string name = path.string();
    if (name.rfind("file:", 0) == 0) name = "./" + name;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    try {
        impl->db = std::make_unique<SQLite::Database>(name, flags, 5000);
        // SQLite opens any file lazily; reading the schema is what tells a database from other bytes.
        SQLite::Statement probe(*impl->db, "SELECT count(*) FROM sqlite_master");
        // An exception from the probe, such as one for a file that is not a database, lands in the
        // same catch as a failed open.
        probe.executeStep();
    } catch (const std::exception& e) {
        return fail("cannot open database " + path.string() + ": " + e.what());
    }
    return Database(std::move(impl));
}

std::optional<std::vector<Database::Row>> Database::query(std::string_view sql, const Params& params) {
    std::vector<Row> rows;
    // Each row is moved into the vector, so walk fills an empty row next time instead of reusing
    // storage.
    if (!walk(sql, params, [&](Row& r) {
            rows.push_back(std::move(r));
            return true;
        }))
        return std::nullopt;
    return rows;
}

bool Database::each(std::string_view sql, const Params& params, const std::function<bool(const Row&)>& fn) {
    return walk(sql, params, [&](Row& r) { return fn(r); });
}

bool Database::steps(std::string_view sql, const Params& params,
                     const std::function<bool(sqlite3_stmt*, const std::shared_ptr<std::vector<std::string>>&)>& fn) {
    // Straight on SQLite's C interface: rows are read in bulk (a word list, a bank's questions), and
    // the wrapper's column objects cost a reference count each.
    sqlite3* db = impl_->db->getHandle();
    auto fail = [&](std::string why) {
        impl_->lastError = std::move(why);
        return false;
    };
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    // Finalized on every return below, whether it succeeds or fails.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, &sqlite3_finalize);
    // sqlite3_prepare_v2 succeeds with a null statement when the text holds only blanks or
    // comments.
    if (!st) return fail("no statement in \"" + std::string(sql) + "\"");
    if (static_cast<size_t>(sqlite3_bind_parameter_count(st.get())) != params.size())
        return fail("statement takes " + std::to_string(sqlite3_bind_parameter_count(st.get())) + " parameters, " +
                    std::to_string(params.size()) + " given");
    for (size_t i = 0; i < params.size(); ++i) {
        int index = static_cast<int>(i + 1), rc = SQLITE_OK;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    rc = sqlite3_bind_null(st.get(), index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    rc = sqlite3_bind_int64(st.get(), index, v);
                else if constexpr (std::is_same_v<T, double>)
                    rc = sqlite3_bind_double(st.get(), index, v);
                else
                    rc = sqlite3_bind_text(st.get(), index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            },
            params[i].value());
        if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db));
    }
    // Column names are read once, before the first step, and shared by every row of the walk.
    auto names = std::make_shared<std::vector<std::string>>();
    int n = sqlite3_column_count(st.get());
    for (int i = 0; i < n; ++i) names->push_back(sqlite3_column_name(st.get(), i));
    int rc;
    // An exception from fn ends the walk as a failure carrying its message; fn returning false
    // ends it as a success.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        bool more;
        try {
            more = fn(st.get(), names);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        if (!more) return true;
    }
    // Anything but SQLITE_DONE after the last row means a step failed part-way.
    return rc == SQLITE_DONE ? true : fail(sqlite3_errmsg(db));
}

bool Database::walk(std::string_view sql, const Params& params, const std::function<bool(Row&)>& fn) {
    // One row object for the whole walk: its storage is reused unless fn moves the row away.
    Row row;
    return steps(sql, params, [&](sqlite3_stmt* st, const std::shared_ptr<std::vector<std::string>>& names) {
        const int n = static_cast<int>(names->size());
        // Set on every row because fn may have moved the previous row away and left these members
        // empty.
        row.names_ = names;
        row.values_.clear();
        row.values_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                row.values_.emplace_back();
                continue;
            }
            // As text, whatever the stored type (a blob's bytes as they are).
            auto data = static_cast<const char*>(sqlite3_column_blob(st, i));
            auto bytes = static_cast<size_t>(sqlite3_column_bytes(st, i));
            row.values_.emplace_back(std::in_place, data ? data : "", bytes);
        }
        return fn(row);
    });
}

bool Database::eachInPlace(std::string_view sql, const Params& params, const std::function<bool(const DatabaseRowView&)>& fn) {
    DatabaseRowView view;
    return steps(sql, params, [&](sqlite3_stmt* st, const std::shared_ptr<std::vector<std::string>>& names) {
        // The view only points at the statement and the shared names, so it goes stale once fn
        // returns.
        view.statement_ = st;
        view.names_ = names.get();
        return fn(view);
    });
}

// ---- DatabaseRowView

std::optional<std::string_view> DatabaseRowView::text(size_t index) const {
    if (index >= names_->size()) return std::nullopt;
    int i = static_cast<int>(index);
    if (sqlite3_column_type(statement_, i) == SQLITE_NULL) return std::nullopt;
    auto data = static_cast<const char*>(sqlite3_column_blob(statement_, i));
    auto bytes = static_cast<size_t>(sqlite3_column_bytes(statement_, i));
    return std::string_view(data ? data : "", bytes);
}

std::optional<size_t> DatabaseRowView::indexOf(std::string_view name) const {
    for (size_t i = 0; i < names_->size(); ++i)
        if (sameName((*names_)[i], name)) return i;
    return std::nullopt;
}

std::optional<int> Database::execute(std::string_view sql, const Params& params) {
    try {
        auto st = impl_->prepare(sql, params, true);
        // Stepping to the end runs the statement fully; any rows it yields are dropped.
        while (st->executeStep()) {
        }
        int changes = sqlite3_changes(impl_->db->getHandle());
        // Only a statement that ran without throwing goes back into the cache; a failed one is
        // destroyed as the exception leaves.
        impl_->keep(sql, std::move(st));
        return changes;
    } catch (const std::exception& e) {
        impl_->lastError = e.what();
        return std::nullopt;
    }
}

bool Database::transaction(const std::function<bool(Database&)>& fn) {
    sqlite3* h = impl_->db->getHandle();
    // sqlite3_get_autocommit gives zero while a transaction is open, so a transaction call made
    // inside fn is refused.
    if (!sqlite3_get_autocommit(h)) {
        impl_->lastError = "a transaction is already open";
        return false;
    }
    if (!execute("BEGIN")) return false;
    // Cleared so that, after fn returns false, it is clear whether fn left a message of its own.
    impl_->lastError.clear();
    auto rollback = [&] {
        // Checked first because SQLite may already have ended the transaction itself, and ROLLBACK
        // would then fail.
        if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    bool commit;
    try {
        commit = fn(*this);
    } catch (...) {
        rollback();
        throw;
    }
    if (!commit) {
        // fn's own message survives the rollback; "rolled back" is used when it left none.
        std::string keep = impl_->lastError;
        rollback();
        impl_->lastError = keep.empty() ? "rolled back" : keep;
        return false;
    }
    // Being back in autocommit here means fn ran COMMIT or ROLLBACK itself, which counts as
    // failure.
    if (sqlite3_get_autocommit(h)) {
        impl_->lastError = "the transaction was ended inside";
        return false;
    }
    if (!execute("COMMIT")) {
        rollback();
        return false;
    }
    return true;
}

bool Database::defineFunction(const std::string& name, Function fn) {
    auto call = [](sqlite3_context* context, int, sqlite3_value** args) {
        // The Function registered below comes back through the user-data pointer on each call.
        const auto& f = *static_cast<const Function*>(sqlite3_user_data(context));
        std::optional<std::string> text;
        // Only args[0] is read; the function is registered with exactly one argument, so SQLite
        // always supplies it.
        if (sqlite3_value_type(args[0]) != SQLITE_NULL) {
            // As rows give it: a blob's bytes as they are, anything else as SQLite writes it.
            auto data = static_cast<const char*>(sqlite3_value_blob(args[0]));
            text.emplace(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(args[0])));
        }
        Param result = nullptr;
        try {
            result = f(text);
        } catch (const std::exception& e) {
            // A length of -1 has SQLite read the message up to its terminating NUL.
            sqlite3_result_error(context, e.what(), -1);
            return;
        }
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    sqlite3_result_null(context);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    sqlite3_result_int64(context, v);
                else if constexpr (std::is_same_v<T, double>)
                    sqlite3_result_double(context, v);
                else
                    sqlite3_result_text64(context, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            },
            result.value());
    };
    // From here SQLite owns it: the destructor passed below deletes it when the function is
    // replaced or the connection closes.
    auto* held = new Function(std::move(fn));
    // SQLITE_DETERMINISTIC lets SQLite treat equal arguments as giving equal results, so fn must
    // depend on nothing else.
    int rc = sqlite3_create_function_v2(impl_->db->getHandle(), name.c_str(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, held, call,
                                        nullptr, nullptr, [](void* p) { delete static_cast<Function*>(p); });
    if (rc != SQLITE_OK) {
        impl_->lastError = sqlite3_errmsg(impl_->db->getHandle());
        return false;
    }
    return true;
}

bool Database::attachReadOnly(const fs::path& file, const std::string& schema) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        impl_->lastError = "no database file at " + file.string();
        return false;
    }
    // Made absolute so that the URI names the same file whatever the working directory.
    fs::path absolute = fs::absolute(file, ec);
    if (ec) {
        impl_->lastError = ec.message();
        return false;
    }
    // A URI, for read-only access: every byte but the unreserved ones and '/' escaped.
    std::string uri = "file:";
    for (unsigned char c : absolute.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            uri += '%';
            // Example: a space, byte 0x20, gives 0x20 >> 4 = 2 and 0x20 & 15 = 0, so "%20".
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    uri += "?mode=ro";
    // The URI is bound as a parameter; the schema name cannot be bound, so it is quoted into the
    // SQL text.
    if (!execute("ATTACH DATABASE ? AS \"" + schema + "\"", {uri})) return false;
    // A library that took the URI for a plain name would have made a file of that name instead.
    if (sqlite3_db_readonly(impl_->db->getHandle(), schema.c_str()) != 1) {
        execute("DETACH DATABASE \"" + schema + "\"");
        impl_->lastError = "cannot attach " + file.string() + " for reading only";
        return false;
    }
    return true;
}

int Database::parameterLimit() const { return sqlite3_limit(impl_->db->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

int Database::setParameterLimit(int limit) {
    return sqlite3_limit(impl_->db->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit);
}

std::int64_t Database::lastInsertRowId() const { return impl_->db->getLastInsertRowid(); }

bool Database::tableExists(const std::string& table) {
    // COLLATE NOCASE matches the name without regard to ASCII case, as column lookups do; a failed
    // query counts as no table.
    auto rows = query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {table});
    return rows && !rows->empty();
}

const fs::path& Database::path() const { return impl_->path; }

const std::string& Database::lastError() const { return impl_->lastError; }

// ---- DatabaseQueue

namespace {

dispatch::SerialQueue& updateQueue() {
    // Lives for the whole process: a queue destroyed at exit could still be asked for work.
    static auto* q = new dispatch::SerialQueue;
    return *q;
}

}  // namespace

DatabaseQueue::DatabaseQueue(fs::path path, Database::Mode mode) : path_(std::move(path)), mode_(mode) {}

bool DatabaseQueue::inDatabase(const std::function<void(Database&)>& fn, std::string* error) {
    bool opened = false;
    std::exception_ptr thrown;
    // sync blocks until the closure has run, so the locals it writes are read only after it
    // finishes.
    updateQueue().sync([&] {
        // A fresh connection on each call, closed when db leaves scope at the end of the closure,
        // still on the queue.
        auto db = Database::open(path_, mode_, error);
        if (!db) return;
        opened = true;
        try {
            fn(*db);
        } catch (...) {
            // The queue's thread must survive; the caller gets the exception.
            thrown = std::current_exception();
        }
    });
    if (thrown) std::rethrow_exception(thrown);
    return opened;
}

bool DatabaseQueue::inTransaction(const std::function<bool(Database&)>& fn, std::string* error) {
    bool committed = false;
    bool opened = inDatabase(
        [&](Database& db) {
            committed = db.transaction(fn);
            // Set only when the file opened but the transaction did not commit; on a failed open,
            // inDatabase has already filled error.
            if (!committed && error) *error = db.lastError();
        },
        error);
    return opened && committed;
}

}  // namespace os
