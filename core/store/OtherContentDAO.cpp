/*
 * Replaces the OtherContent rows of a working copy with those of a patch. upgradeDB records the
 * patch's file name, then empties the table in one transaction and fills it in another. Filling
 * first tries one INSERT … SELECT over the patch attached to the working copy. When that path is
 * not taken, it reads the patch's rows with getTestOtherContent and inserts them one statement at
 * a time. operateSuccess ends false on every failing path.
 */
#include "core/store/OtherContentDAO.h"

#include <filesystem>

#include "platform/os/Log.h"

// Targets the working copy that patchFiles gives. Without one, it still records the patch's file
// name and fails.
bool OtherContentDAO::upgradeDB(const std::string& patchPath) {
    auto files = patchFiles();
    if (!files) {
        // Only the last path component is kept, e.g. "/x/y/p1.db" gives "p1.db".
        dbUpdateName = std::filesystem::path(patchPath).filename().string();
        return operateSuccess = false;
    }
    return upgradeDB(patchPath, files->workingCopy);
}

// The name and the flag are set before either step, so a failure in either step leaves them
// describing this patch.
bool OtherContentDAO::upgradeDB(const std::string& patchPath, const std::string& destinationDBPath) {
    dbUpdateName = std::filesystem::path(patchPath).filename().string();
    operateSuccess = false;
    // The deletion commits before the insertion starts, so the two steps are not atomic together.
    if (!deleteOtherContent(destinationDBPath)) return false;
    return insertOtherContent(patchPath, destinationDBPath);
}

bool OtherContentDAO::deleteOtherContent(const std::string& destinationDBPath) {
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            // Returning false makes inWorkingCopyTransaction fail the step; raiseSqlErrorNumber
            // records the database's error first.
            if (db.execute("delete from OtherContent")) return true;
            raiseSqlErrorNumber(db.lastError());
            return false;
        },
        &error);
    // error is filled through the pointer given to inWorkingCopyTransaction.
    if (!operateSuccess) os::log::error("patch: auxiliary rows not deleted: " + error);
    return operateSuccess;
}

bool OtherContentDAO::insertOtherContent(const std::string& patchPath, const std::string& destinationDBPath) {
    // Reset here so that a failure to read the patch at the fallback leaves the flag false.
    operateSuccess = false;
    // The rows go straight from the patch file, converted as the row-by-row insertion binds them.
    auto moved = withAttachedPatch(
        destinationDBPath, patchPath, {{"OtherContent", {"ID", "Type", "TID", "KeyWord", "Content"}}},
        [&](os::Database& db) -> std::optional<bool> {
            // One statement in one transaction: if it fails, none of the patch's rows are
            // inserted.
            bool committed = db.transaction([&](os::Database& db) {
                if (db.execute("INSERT INTO main.OtherContent(ID,Type,TID,KeyWord,Content) "
                               "SELECT patch_integer(ID), CAST(Type AS TEXT), patch_integer(TID), "
                               "CAST(KeyWord AS TEXT), CAST(Content AS TEXT) FROM patch.OtherContent"))
                    return true;
                raiseSqlErrorNumber(db.lastError());
                return false;
            });
            if (!committed) os::log::error("patch: auxiliary rows not added: " + db.lastError());
            return committed;
        });
    // A value from withAttachedPatch is the set statement's outcome and is final. Nothing means
    // the rows are read and inserted one by one instead.
    if (moved) return operateSuccess = *moved;
    auto rows = getTestOtherContent(patchPath);
    if (!rows) return false;
    return insertOtherContent(*rows, destinationDBPath);
}

// ID and TID are bound through bankdao::integerOf as long long; the other fields are bound as
// read. The first failing row ends the loop and fails the transaction. An empty vector commits
// nothing and succeeds.
bool OtherContentDAO::insertOtherContent(const std::vector<OtherContent>& rows, const std::string& destinationDBPath) {
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            for (const auto& r : rows) {
                if (!db.execute("INSERT INTO OtherContent(ID,Type,TID,KeyWord,Content) VALUES(?,?,?,?,?)",
                                {static_cast<long long>(bankdao::integerOf(r.ID)), r.Type,
                                 static_cast<long long>(bankdao::integerOf(r.TID)), r.KeyWord, r.Content})) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
            }
            return true;
        },
        &error);
    if (!operateSuccess) os::log::error("patch: auxiliary rows not added: " + error);
    return operateSuccess;
}

// The patch is opened read-only, and every row is kept in table order.
std::optional<std::vector<OtherContent>> OtherContentDAO::getTestOtherContent(const std::string& patchPath) {
    auto db = openFile(patchPath, os::Database::Mode::ReadOnly);
    if (!db) {
        raiseSqlErrorNumber("cannot open the patch " + patchPath);
        return std::nullopt;
    }
    auto rows = db->query("select * from OtherContent");
    if (!rows) {
        raiseSqlErrorNumber(db->lastError());
        return std::nullopt;
    }
    std::vector<OtherContent> out;
    out.reserve(rows->size());
    for (const auto& r : *rows)
        out.push_back({r.text("ID"), r.text("Type"), r.text("TID"), r.text("KeyWord"), r.text("Content")});
    return out;
}
