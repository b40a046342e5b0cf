/*
 * Moves a patch's DBVersion rows into the working copy and reads or raises the BatchID of a bank.
 * upgradeDB first tries a single INSERT…SELECT through withAttachedPatch. When that cannot run, it
 * reads the rows with getTestDBVersion and inserts them one by one with insertDBVersion, in one
 * transaction either way. The batch methods open the bank read-write, and the upgrade and update
 * methods record their outcome in operateSuccess.
 */
#include "core/store/DBVersionDAO.h"

#include <filesystem>
#include <system_error>

#include "platform/os/Log.h"

namespace {

std::string lastPathComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Without a chosen subject only the patch name is recorded and the result is false.
bool DBVersionDAO::upgradeDB(const std::string& patchPath) {
    auto files = patchFiles();
    if (!files) {
        dbUpdateName = lastPathComponent(patchPath);
        return operateSuccess = false;
    }
    return upgradeDB(patchPath, files->workingCopy);
}

// operateSuccess is reset first, so each early return leaves it false.
bool DBVersionDAO::upgradeDB(const std::string& patchPath, const std::string& destinationDBPath) {
    dbUpdateName = lastPathComponent(patchPath);
    operateSuccess = false;
    // The rows go straight from the patch file, converted as insertDBVersion binds them.
    auto moved = withAttachedPatch(
        destinationDBPath, patchPath, {{"DBVersion", {"Version", "Time", "BatchID"}}},
        [&](os::Database& db) -> std::optional<bool> {
            // The insert and its row check share one transaction, so a patch without version rows
            // leaves nothing committed.
            bool committed = db.transaction([&](os::Database& db) {
                // Version goes through patch_real as doubleOf converts it, while Time and BatchID
                // are kept as text, matching the binds of insertDBVersion.
                auto added = db.execute(
                    "INSERT INTO main.DBVersion(Version,Time,BatchID) "
                    "SELECT patch_real(Version), CAST(Time AS TEXT), CAST(BatchID AS TEXT) FROM patch.DBVersion");
                if (!added) raiseSqlErrorNumber(db.lastError());
                return added && *added > 0;  // a patch without a version row fails
            });
            if (!committed) os::log::error("patch: version rows not added: " + db.lastError());
            return committed;
        });
    // A result from fn decides; nothing sends the patch to the row-by-row path, which opens the
    // patch file itself.
    if (moved) return operateSuccess = *moved;
    auto rows = getTestDBVersion(patchPath);
    if (!rows) return false;
    return insertDBVersion(*rows, destinationDBPath);
}

// Opens the patch read only; each column is read as text, NULL as nothing.
std::optional<std::vector<DBVersion>> DBVersionDAO::getTestDBVersion(const std::string& patchPath) {
    auto db = openFile(patchPath, os::Database::Mode::ReadOnly);
    if (!db) {
        raiseSqlErrorNumber("cannot open the patch " + patchPath);
        return std::nullopt;
    }
    auto rows = db->query("select * from DBVersion");
    if (!rows) {
        raiseSqlErrorNumber(db->lastError());
        return std::nullopt;
    }
    std::vector<DBVersion> out;
    out.reserve(rows->size());
    // ID is kept in the row, but insertDBVersion does not insert it.
    for (const auto& r : *rows) out.push_back({r.text("ID"), r.text("Version"), r.text("Time"), r.text("BatchID")});
    return out;
}

bool DBVersionDAO::insertDBVersion(const std::vector<DBVersion>& rows, const std::string& destinationDBPath) {
    operateSuccess = false;
    if (rows.empty()) return false;  // a patch without a version row fails
    std::string error;
    // The first failing insert is counted and ends the loop with false, so the transaction does
    // not commit.
    bool committed = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            for (const auto& r : rows) {
                if (!db.execute("INSERT INTO DBVersion(Version,Time,BatchID) VALUES(?,?,?)",
                                {bankdao::doubleOf(r.Version), r.Time, r.BatchID})) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
            }
            return true;
        },
        &error);
    if (!committed) os::log::error("patch: version rows not added: " + error);
    return operateSuccess = committed;
}

// Without a chosen subject the result is 0.
std::int32_t DBVersionDAO::getMaxBatchID() {
    auto bank = getDBPath("");
    return bank ? getBankMaxBatchID(*bank) : 0;
}

// Opened read-write because the table may be altered.
std::int32_t DBVersionDAO::getBankMaxBatchID(const std::string& bankPath) {
    if (!isRegularFile(bankPath)) return 0;
    auto db = openFile(bankPath, os::Database::Mode::ReadWrite);
    if (!db) return 0;
    bool missing = false;
    // The walk stops at the first row whose BatchID reads as NULL; the column is then added with
    // default 1.
    db->each("select * from DBVersion", {}, [&](const os::Database::Row& row) {
        missing = row.isNull("BatchID");
        return !missing;
    });
    if (missing && !db->execute("alter table DBVersion add BatchID int default 1")) os::log::error("bank: " + db->lastError());
    auto rows = db->query("SELECT MAX(BatchID) FROM DBVersion");
    if (!rows || rows->empty()) return 0;
    // Narrowed to 32 bits, the width a batch is kept in.
    return static_cast<std::int32_t>(rows->front().integer(size_t{0}));
}

// Opens read only and never alters the table, unlike getBankMaxBatchID.
std::int32_t DBVersionDAO::getMaxBatchID(const std::string& path) {
    auto db = openFile(path, os::Database::Mode::ReadOnly);
    if (!db) return 0;
    auto rows = db->query("SELECT MAX(BatchID) FROM DBVersion");
    if (!rows || rows->empty()) return 0;
    return static_cast<std::int32_t>(rows->front().integer(size_t{0}));
}

void DBVersionDAO::updateMaxBatchid(const os::Value& stepInfo) {
    if (auto bank = getDBPath("")) updateMaxBatchid(stepInfo, *bank);
}

// max_batchid 12 against a bank at 10 rewrites every row to 12; at 12 or higher nothing changes.
// getBankMaxBatchID may add the BatchID column first.
void DBVersionDAO::updateMaxBatchid(const os::Value& stepInfo, const std::string& bankPath) {
    auto n = static_cast<std::int32_t>(stepInfo["updateItem"]["max_batchid"].intValue());
    if (getBankMaxBatchID(bankPath) < n) updateDBVersion(n, bankPath);
}

// Without a chosen subject this reports success.
bool DBVersionDAO::updateDBVersion(std::int32_t n) {
    auto bank = getDBPath("");
    return bank ? updateDBVersion(n, *bank) : (operateSuccess = true);
}

// operateSuccess starts true, so a missing or unopenable bank counts as success; only a failed
// update makes it false.
bool DBVersionDAO::updateDBVersion(std::int32_t n, const std::string& bankPath) {
    operateSuccess = true;
    if (!isRegularFile(bankPath)) return operateSuccess;
    auto db = openFile(bankPath, os::Database::Mode::ReadWrite);
    if (!db) return operateSuccess;
    auto rows = db->query("SELECT MAX(BatchID) FROM DBVersion");
    // The update runs only when the MAX query returns a row, so a table that query cannot read is
    // left alone.
    if (rows && !rows->empty() && !db->execute("update DBVersion set BatchID=?", {n})) {
        os::log::error("bank: " + db->lastError());
        operateSuccess = false;
    }
    return operateSuccess;
}
