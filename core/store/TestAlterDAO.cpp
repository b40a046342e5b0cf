/*
 * Applies a patch's question rows to a working copy. upgradeDB records the patch's name and reads
 * its batch id into pid. It then tries moveInSQL, which attaches the patch and runs the delete and
 * the change-or-add as set statements when the patch's AIDs allow it. Otherwise it reads
 * Test_Delete and deletes those AIDs in chunks, then reads Test and updates or inserts each row in
 * turn. Each step is its own transaction, and operateSuccess follows the last step run.
 */
#include "core/store/TestAlterDAO.h"

#include <algorithm>
#include <filesystem>

#include "core/store/DBVersionDAO.h"
#include "platform/os/Log.h"

bool TestAlterDAO::upgradeDB(const std::string& patchPath, const std::string& destinationDBPath) {
    dbUpdateName = std::filesystem::path(patchPath).filename().string();
    operateSuccess = false;
    // Read before either path, because both paths stamp changed rows with this PID.
    pid = DBVersionDAO(name_).getMaxBatchID(patchPath);

    // Any value from moveInSQL ends the upgrade, even false, so a failed set statement is not
    // retried row by row.
    if (auto moved = moveInSQL(patchPath, destinationDBPath)) return operateSuccess = *moved;
    auto deleteList = getDeleteList(patchPath);
    // A missing list or a failed deletion stops the upgrade before any question is changed.
    if (!deleteList || !deleteTest(destinationDBPath, *deleteList)) return operateSuccess = false;

    // deleteTest leaves the flag true on success. Resetting it keeps it false if reading Test
    // fails next.
    operateSuccess = false;
    auto rows = getTestAlter(patchPath);
    if (!rows) return false;
    return updateTestAlter(*rows, destinationDBPath);
}

std::optional<bool> TestAlterDAO::moveInSQL(const std::string& patchPath, const std::string& destinationDBPath) {
    return withAttachedPatch(
        destinationDBPath, patchPath,
        {{"Test_Delete", {"AID"}}, {"Test", {"AID", "GUID", "Type", "ID", "BatchID", "TestContent"}}},
        [&](os::Database& db) -> std::optional<bool> {
            // Set statements give what the row-by-row steps give when no row's outcome depends on
            // an earlier row's: the AIDs are integers (or NULL, which deletes nothing), none is 0
            // (which is never found, so always added) and none repeats (a repeat is added, then
            // changed). Other patches go row by row.
            // One pass over the questions for both of their tests: they are most of the patch.
            auto odd = db.query(
                "SELECT EXISTS (SELECT 1 FROM patch.Test_Delete WHERE typeof(AID) NOT IN ('integer', 'null')) "
                "OR (SELECT total(typeof(AID) != 'integer' OR AID = 0) > 0 OR count(*) != count(DISTINCT AID) "
                "FROM patch.Test)");
            // The query gives one row holding 0 only when every check passes. Example: patch AIDs
            // 5, 7, 7 give count 3 against 2 distinct, so the value is 1 and the upgrade goes row
            // by row. A failed query or no row goes row by row too.
            if (!odd || odd->empty() || odd->front().integer(size_t{0}) != 0) return std::nullopt;

            bool deleted = db.transaction([&](os::Database& db) {
                // A NULL AID in the subquery matches no row, so it deletes nothing.
                if (db.execute("DELETE FROM main.Test WHERE AID IN (SELECT AID FROM patch.Test_Delete)")) return true;
                raiseSqlErrorNumber(db.lastError());
                return false;
            });
            if (!deleted) {
                os::log::error("patch: questions not deleted: " + db.lastError());
                return false;
            }
            // Changed questions first (they take the patch's batch), then the new ones in the
            // patch's order (their own batch), so that neither sees the other's rows.
            bool moved = db.transaction([&](os::Database& db) {
                // Both statements share one transaction, and && skips the insert after a failed
                // update, so false rolls back both. Example of the order: a new AID 9 inserted
                // first would then match the UPDATE and take pid instead of its own BatchID.
                bool ok = db.execute(
                                "UPDATE main.Test SET GUID = CAST(n.GUID AS TEXT), Type = CAST(n.Type AS TEXT), "
                                "ID = patch_integer(n.ID), PID = ?, TestContent = CAST(n.TestContent AS TEXT) "
                                "FROM patch.Test AS n WHERE main.Test.AID = n.AID",
                                {pid})
                              .has_value() &&
                          db.execute(
                                "INSERT INTO main.Test(AID, GUID, Type, ID, PID, TestContent) "
                                "SELECT n.AID, CAST(n.GUID AS TEXT), CAST(n.Type AS TEXT), patch_integer(n.ID), "
                                "patch_int32(n.BatchID), CAST(n.TestContent AS TEXT) FROM patch.Test AS n "
                                "WHERE NOT EXISTS (SELECT 1 FROM main.Test AS t WHERE t.AID = n.AID)")
                              .has_value();
                if (!ok) raiseSqlErrorNumber(db.lastError());
                return ok;
            });
            if (!moved) os::log::error("patch: questions not changed: " + db.lastError());
            return moved;
        });
}

// A NULL AID stays in the list as nothing, so the list has one entry per Test_Delete row.
std::optional<std::vector<std::optional<std::string>>> TestAlterDAO::getDeleteList(const std::string& patchPath) {
    auto db = openFile(patchPath, os::Database::Mode::ReadOnly);
    if (!db) {
        raiseSqlErrorNumber("cannot open the patch " + patchPath);
        return std::nullopt;
    }
    auto rows = db->query("select * from Test_Delete");
    if (!rows) {
        raiseSqlErrorNumber(db->lastError());
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> aids;
    aids.reserve(rows->size());
    for (const auto& r : *rows) aids.push_back(r.text("AID"));
    return aids;
}

// An empty list succeeds without opening the working copy. Otherwise the AIDs are deleted in
// chunks of at most the parameter limit, all in one transaction, so a failing chunk also undoes
// the earlier ones. Example: 2500 AIDs with a limit of 999 run as 999, 999 and 502.
bool TestAlterDAO::deleteTest(const std::string& destinationDBPath, const std::vector<std::optional<std::string>>& deleteAIDs) {
    operateSuccess = true;
    if (deleteAIDs.empty()) return true;
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            // Clamped to at least 1: a limit of zero would never advance from.
            const size_t limit = static_cast<size_t>(std::max(1, db.parameterLimit()));
            for (size_t from = 0; from < deleteAIDs.size(); from += limit) {
                size_t count = std::min(limit, deleteAIDs.size() - from);
                os::Database::Params params;
                params.reserve(count);
                for (size_t i = from; i < from + count; ++i) params.push_back(bankdao::idParam(deleteAIDs[i]));
                if (!db.execute(bankdao::placeholders("delete from Test where AID in (", count, ")"), params)) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
            }
            return true;
        },
        &error);
    if (!operateSuccess) os::log::error("patch: questions not deleted: " + error);
    return operateSuccess;
}

// Rows are streamed through each; the callback returns true to keep reading.
std::optional<std::vector<TestAlter>> TestAlterDAO::getTestAlter(const std::string& patchPath) {
    auto db = openFile(patchPath, os::Database::Mode::ReadOnly);
    if (!db) {
        raiseSqlErrorNumber("cannot open the patch " + patchPath);
        return std::nullopt;
    }
    std::vector<TestAlter> out;
    if (!db->each("select * from Test", {}, [&](const os::Database::Row& r) {
            out.push_back(
                {r.text("AID"), r.text("GUID"), r.text("Type"), r.text("ID"), r.text("BatchID"), r.text("TestContent")});
            return true;
        })) {
        raiseSqlErrorNumber(db->lastError());
        return std::nullopt;
    }
    return out;
}

// Rows are applied in patch order inside one transaction, and the first failing lookup or
// statement rolls back all of them. An existing question is updated and takes pid as its PID. A
// new one is inserted with its own BatchID, narrowed to int.
bool TestAlterDAO::updateTestAlter(const std::vector<TestAlter>& rows, const std::string& destinationDBPath) {
    using bankdao::integerOf;
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            for (const auto& r : rows) {
                // A question exists when the first row with its AID has a non-zero AID.
                bool exists = false;
                // The callback returns false so that reading stops after the first row. An AID
                // that is not in the bank yields no row, so exists stays false and the row is
                // inserted.
                if (!db.each("select AID from Test where AID = ?", {bankdao::idParam(r.AID)},
                             [&](const os::Database::Row& row) {
                                 exists = row.integer("AID") != 0;
                                 return false;
                             })) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
                // integerOf turns the AID text into a number, which is bound as long long.
                auto aid = static_cast<long long>(integerOf(r.AID));
                auto id = static_cast<long long>(integerOf(r.ID));
                bool ok = (exists
                               ? db.execute("update Test set GUID=?, Type=?, ID=?, PID=?, TestContent=? where AID=?",
                                            {r.GUID, r.Type, id, pid, r.TestContent, aid})
                               : db.execute("insert into Test(AID,GUID,Type,ID,PID,TestContent) values(?,?,?,?,?,?)",
                                            {aid, r.GUID, r.Type, id, static_cast<int>(integerOf(r.BatchID)), r.TestContent}))
                              .has_value();
                if (!ok) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
            }
            return true;
        },
        &error);
    if (!operateSuccess) os::log::error("patch: questions not changed: " + error);
    return operateSuccess;
}
