#pragma once
// The root of the question bank's data-access objects. An object holds no open connection: each
// call opens the bank of the subject chosen at that moment (a snapshot of the subject holder, so
// any thread may call), runs its statements and closes it. The bank is opened for reading only
// and never created; the patch classes write a working copy in the subject's download folder.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Database.h"
#include "platform/os/Value.h"

class BaseDAO {
public:
    // A database file that existed when the handle was made; not open yet.
    struct DataSource {
        std::string path;
        // Nothing when the file is gone or is no database (the reason goes to the console).
        std::optional<os::Database> open(os::Database::Mode mode = os::Database::Mode::ReadOnly) const;
    };

    // name: the file name; the empty text (what every caller passes) means the chosen subject's bank.
    explicit BaseDAO(std::string name = "");
    virtual ~BaseDAO() = default;
    const std::string& name() const { return name_; }

    // With the empty name the chosen subject's bank "<Value>.db" in the bank folder; otherwise
    // "<name>.db" in that folder. Nothing while no subject is chosen.
    std::optional<std::string> getDBPath(const std::string& name) const;
    // A handle on that path when a file exists there; nothing otherwise.
    std::optional<DataSource> getDataSource(const std::string& name) const;
    // fileName in the subject's download folder, made on demand (with the empty name, the
    // subject's Value). Nothing while no subject is chosen.
    std::optional<std::string> getDBPathUpdate(const std::string& fileName) const;
    std::optional<DataSource> getDataSourceUpdate(const std::string& fileName) const;

    // The files a patch of the chosen subject works on, from one look at the subject: the working
    // copy "<Value>.db" in its download folder (made on demand) and the bank. Nothing without a
    // subject.
    struct PatchFiles {
        std::string workingCopy, bank;
    };
    static std::optional<PatchFiles> patchFiles();

    // The bank's content key, or nothing. batch (the batch of the row being read) is not used.
    std::optional<std::string> getDBTime(int batch) const;

    // The content key from a bank's version record: nothing without a record, with a Time that
    // does not decipher, or with a key shorter than the eight bytes DES needs.
    static std::optional<std::string> contentKey(os::Database& db);

    // Tests of statements split at the parameter limit: every connection of the data-access
    // objects is opened with at most this many parameters per statement (0: the database's own).
    static void setParameterLimitForTesting(int limit);

    // Counts a failed patch read or statement: installed by the session (the delegate's
    // SqlErrorNumber); set on the main thread, runs on the main queue.
    static void setSqlErrorCounter(std::function<void()> counter);

protected:
    // The bank this object reads (getDataSource with its name), opened for reading.
    std::optional<os::Database> openBank() const;
    // The parsed Content of the first row the statement selects from the bank; None without a
    // bank, a row or a text that parses.
    os::Value firstDocument(const char* sql, const os::Database::Params& params) const;
    // Opens any file the way the data-access objects do (never creating it).
    static std::optional<os::Database> openFile(const std::string& path, os::Database::Mode mode);
    // Applies the test limit of parameters (if any) to a connection opened elsewhere.
    static void applyParameterLimit(os::Database& db);
    // A patch's working copy is scratch until it has been checked and put in place: its writes
    // are neither journalled nor synced. A step that fails leaves it as it stopped (SQLite cannot
    // roll back without a journal), which is never read: the patch fails and the next starts
    // from a fresh copy of the bank.
    static void scratchWrites(os::Database& db);
    // fn in one transaction on a patch's working copy (scratchWrites), through the update queue;
    // true when it committed.
    static bool inWorkingCopyTransaction(const std::string& path, const std::function<bool(os::Database&)>& fn,
                                         std::string* error);
    // Logs a failed patch read or statement and counts it (setSqlErrorCounter) on the main queue.
    static void raiseSqlErrorNumber(const std::string& why);

    // Moving a patch's rows in SQL. fn runs on the working copy at path (opened as
    // inWorkingCopyTransaction opens it) with the patch file attached as "patch", read only, and
    // with functions giving what the row readers make of a column's text: patch_integer
    // (bankdao::integerOf), patch_int32 (the same cut to 32 bits, as a batch is kept) and
    // patch_real (bankdao::doubleOf). fn runs only when each table named in columns exists in
    // the patch with every column listed for it; it opens its own transactions and gives the
    // result, or nothing to leave the patch to the row-by-row readers. Nothing, too, when fn did
    // not run (no working copy, no patch, a table or column missing): those readers then read the
    // patch as it is and report what fails.
    using PatchColumns = std::vector<std::pair<std::string, std::vector<std::string>>>;
    static std::optional<bool> withAttachedPatch(const std::string& path, const std::string& patchPath,
                                                 const PatchColumns& columns,
                                                 const std::function<std::optional<bool>(os::Database&)>& fn);

    std::string name_;
};

// Helpers shared by the data-access objects.
namespace bankdao {

// The ids of a comma list: tokens without surrounding blanks, each read once, in list order.
// Nothing when the list is empty or a token is not a decimal integer.
std::optional<std::vector<std::int64_t>> parseIdList(std::string_view list);

// "<prefix>?,?,...?<suffix>" with count placeholders.
std::string placeholders(std::string_view prefix, size_t count, std::string_view suffix);

// Text with the first n characters (not bytes) dropped; nothing when it has fewer.
std::optional<std::string> dropCharacters(const std::string& text, size_t n);
std::optional<std::string_view> dropCharacters(std::string_view text, size_t n);

// The text cut at its first NUL character.
std::string cutAtNul(std::string text);

// The integer a stored text stands for, read the lenient way (leading digits; 0 for nothing).
std::int64_t integerOf(const std::optional<std::string>& text);
double doubleOf(const std::optional<std::string>& text);

// An id as a bound parameter: an integer when the whole text is one, else the text as it is.
os::Database::Param idParam(const std::optional<std::string>& text);

}  // namespace bankdao
