#include "core/store/TestAlterDAO.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <variant>

#include "core/store/DBVersionDAO.h"
#include "platform/os/Log.h"

bool TestAlterDAO::upgradeDB(const std::string& patchPath, const std::string& destinationDBPath) {
    dbUpdateName = std::filesystem::path(patchPath).filename().string();
    operateSuccess = false;
    pid = DBVersionDAO(name_).getMaxBatchID(patchPath);

    auto deleteList = getDeleteList(patchPath);
    if (!deleteList || !deleteTest(destinationDBPath, *deleteList)) return operateSuccess = false;

    operateSuccess = false;
    auto rows = getTestAlter(patchPath);
    if (!rows) return false;
    return updateTestAlter(*rows, destinationDBPath);
}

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

bool TestAlterDAO::deleteTest(const std::string& destinationDBPath,
                              const std::vector<std::optional<std::string>>& deleteAIDs) {
    operateSuccess = true;
    if (deleteAIDs.empty()) return true;
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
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

std::optional<std::vector<TestAlter>> TestAlterDAO::getTestAlter(const std::string& patchPath) {
    auto db = openFile(patchPath, os::Database::Mode::ReadOnly);
    if (!db) {
        raiseSqlErrorNumber("cannot open the patch " + patchPath);
        return std::nullopt;
    }
    std::vector<TestAlter> out;
    if (!db->each("select * from Test", {}, [&](const os::Database::Row& r) {
            out.push_back({r.text("AID"), r.text("GUID"), r.text("Type"), r.text("ID"), r.text("BatchID"),
                           r.text("TestContent")});
            return true;
        })) {
        raiseSqlErrorNumber(db->lastError());
        return std::nullopt;
    }
    return out;
}

bool TestAlterDAO::updateTestAlter(const std::vector<TestAlter>& rows, const std::string& destinationDBPath) {
    using bankdao::integerOf;
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            // A question exists when a row has its AID (and the AID is not 0). The AIDs present are
            // read once and kept up to date as rows are added, instead of one lookup per row.
            std::unordered_set<std::int64_t> present;
            if (!db.each("select AID from Test", {}, [&](const os::Database::Row& row) {
                    if (auto aid = row.integer("AID")) present.insert(aid);
                    return true;
                })) {
                raiseSqlErrorNumber(db.lastError());
                return false;
            }
            for (const auto& r : rows) {
                auto key = bankdao::idParam(r.AID);
                bool exists = false;
                if (const auto* id = std::get_if<std::int64_t>(&key.value())) {
                    exists = present.count(*id) > 0;
                } else if (!db.each("select AID from Test where AID = ?", {key}, [&](const os::Database::Row& row) {
                               exists = row.integer("AID") != 0;
                               return false;
                           })) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
                auto aid = static_cast<long long>(integerOf(r.AID));
                auto id = static_cast<long long>(integerOf(r.ID));
                bool ok =
                    (exists ? db.execute("update Test set GUID=?, Type=?, ID=?, PID=?, TestContent=? where AID=?",
                                         {r.GUID, r.Type, id, pid, r.TestContent, aid})
                            : db.execute("insert into Test(AID,GUID,Type,ID,PID,TestContent) values(?,?,?,?,?,?)",
                                         {aid, r.GUID, r.Type, id, static_cast<int>(integerOf(r.BatchID)),
                                          r.TestContent}))
                        .has_value();
                if (!ok) {
                    raiseSqlErrorNumber(db.lastError());
                    return false;
                }
                if (!exists && aid != 0) present.insert(aid);
            }
            return true;
        },
        &error);
    if (!operateSuccess) os::log::error("patch: questions not changed: " + error);
    return operateSuccess;
}
