#pragma once
// SQLite through a thin wrapper: open by path, prepared statements with bound parameters,
// columns by name (without regard to case) read as text, transactions, and a serial queue for the
// update path. Library errors never escape: calls give nothing or false and keep the message.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace os {

// One result row. Values are text as SQLite renders them; SQL NULL is nothing.
class DatabaseRow {
public:
    // The column named name (any letter case; the first of that name), or nothing for NULL and
    // for a column the row does not have.
    std::optional<std::string> text(std::string_view name) const;
    std::optional<std::string> text(size_t index) const;
    // The text, or the empty text for NULL and a missing column.
    std::string string(std::string_view name) const;
    // Leading decimal integer of the text ("12abc" gives 12); 0 for NULL, a missing column or no digits.
    std::int64_t integer(std::string_view name) const;
    std::int64_t integer(size_t index) const;
    // The same reading of any text (white space and a sign first, digits up to the first other
    // character; 0 for nothing or no digits).
    static std::int64_t integerOf(const std::optional<std::string>& text);
    bool hasColumn(std::string_view name) const;
    // The index of the column named name (as text(name) finds it), to read many rows by index.
    std::optional<size_t> indexOf(std::string_view name) const { return find(name); }
    // Moves the value out of the row (the row then holds nothing there): readers that keep
    // every value of many rows copy each once.
    std::optional<std::string> take(size_t index) {
        if (index >= values_.size()) return std::nullopt;
        std::optional<std::string> value = std::move(values_[index]);
        values_[index].reset();
        return value;
    }
    bool isNull(std::string_view name) const;  // also true for a missing column
    size_t columnCount() const { return values_.size(); }
    const std::string& columnName(size_t index) const { return (*names_)[index]; }

private:
    friend class Database;
    std::optional<size_t> find(std::string_view name) const;
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<std::optional<std::string>> values_;
};

// A result row seen where SQLite holds it: valid only inside the call that hands it over, for
// readers of many rows that keep a little of each.
class DatabaseRowView {
public:
    // The column at index as text (a blob's bytes as they are), nothing for NULL or no column.
    std::optional<std::string_view> text(size_t index) const;
    size_t columnCount() const { return names_->size(); }
    // The index of the column named name (any letter case; the first of that name).
    std::optional<size_t> indexOf(std::string_view name) const;

private:
    friend class Database;
    sqlite3_stmt* statement_ = nullptr;
    const std::vector<std::string>* names_ = nullptr;
};

class Database {
public:
    enum class Mode {
        ReadOnly,   // an existing file, read only
        ReadWrite,  // an existing file, read and write
        Create,     // read and write, the file made when missing
    };

    // A bound parameter: NULL, an integer, a real number or text.
    class Param {
    public:
        Param(std::nullptr_t) {}
        Param(int v) : v_(static_cast<std::int64_t>(v)) {}
        Param(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
        Param(long v) : v_(static_cast<std::int64_t>(v)) {}
        Param(long long v) : v_(static_cast<std::int64_t>(v)) {}
        Param(double v) : v_(v) {}
        Param(std::string v) : v_(std::move(v)) {}
        Param(std::string_view v) : v_(std::string(v)) {}
        Param(const char* v) : v_(std::string(v ? v : "")) {}
        Param(const std::optional<std::string>& v) {
            if (v) v_ = *v;
        }
        const std::variant<std::monostate, std::int64_t, double, std::string>& value() const { return v_; }

    private:
        std::variant<std::monostate, std::int64_t, double, std::string> v_;
    };
    using Params = std::vector<Param>;
    using Row = DatabaseRow;

    // Nothing when the file is missing (ReadOnly, ReadWrite: no file is made), cannot be opened
    // or is not an SQLite database; error then says which.
    static std::optional<Database> open(const std::filesystem::path& path, Mode mode, std::string* error = nullptr);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // All rows of one statement; nothing when it fails.
    std::optional<std::vector<Row>> query(std::string_view sql, const Params& params = {});
    // Walks the rows one at a time; fn returns false to stop early. False when the statement fails.
    bool each(std::string_view sql, const Params& params, const std::function<bool(const Row&)>& fn);
    // The same, each row handed over for its values to be taken (DatabaseRow::take).
    bool eachTaking(std::string_view sql, const Params& params, const std::function<bool(Row&)>& fn) {
        return walk(sql, params, fn);
    }
    // The same, each row seen in place (DatabaseRowView) instead of copied.
    bool eachInPlace(std::string_view sql, const Params& params, const std::function<bool(const DatabaseRowView&)>& fn);
    // A statement run for its effect: the number of rows it changed, or nothing when it fails.
    std::optional<int> execute(std::string_view sql, const Params& params = {});

    // Runs fn in a transaction, committed when fn returns true and rolled back otherwise (also when
    // fn throws, which then goes on). True when committed. Transactions do not nest.
    bool transaction(const std::function<bool(Database&)>& fn);

    // A function of one argument for this connection's SQL. fn gets the argument as text (as a
    // row gives it: a number as SQLite writes it, nothing for NULL) and gives the result, so a
    // statement converts values exactly as C++ code reading the same rows would.
    using Function = std::function<Param(const std::optional<std::string>&)>;
    bool defineFunction(const std::string& name, Function fn);
    // Makes the database file at file readable in this connection's SQL as "<schema>.<table>",
    // read only. False when there is no such file or it cannot be attached. Outside transactions.
    bool attachReadOnly(const std::filesystem::path& file, const std::string& schema);

    // The most parameters one statement may bind.
    int parameterLimit() const;
    // Lowers that limit for this handle (a value above the build's maximum keeps the maximum);
    // gives the previous one. Tests of statements split at the limit use it.
    int setParameterLimit(int limit);
    std::int64_t lastInsertRowId() const;
    bool tableExists(const std::string& table);
    const std::filesystem::path& path() const;
    // The message of the last failed call on this handle.
    const std::string& lastError() const;

private:
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    // Walks the rows, handing each one over to be kept or dropped.
    bool walk(std::string_view sql, const Params& params, const std::function<bool(Row&)>& fn);
    // Prepares and binds sql, then hands the statement over at each row until fn gives false;
    // the walks above are made of it.
    bool steps(std::string_view sql, const Params& params,
               const std::function<bool(sqlite3_stmt*, const std::shared_ptr<std::vector<std::string>>&)>& fn);
    std::unique_ptr<Impl> impl_;
};

// The update path's queue: each call opens the file, runs fn on one process-wide serial queue,
// closes the file and returns after fn has run. Calls from any thread never overlap.
class DatabaseQueue {
public:
    explicit DatabaseQueue(std::filesystem::path path, Database::Mode mode = Database::Mode::ReadWrite);
    // False (with error) when the file cannot be opened; fn is then not run.
    bool inDatabase(const std::function<void(Database&)>& fn, std::string* error = nullptr);
    // fn inside a transaction; true when it committed.
    bool inTransaction(const std::function<bool(Database&)>& fn, std::string* error = nullptr);

private:
    std::filesystem::path path_;
    Database::Mode mode_;
};

}  // namespace os
