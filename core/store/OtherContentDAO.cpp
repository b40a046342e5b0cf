#include "core/store/OtherContentDAO.h"

#include <filesystem>

#include "platform/os/Log.h"

bool OtherContentDAO::upgradeDB(const std::string& patchPath) {
    auto files = patchFiles();
    if (!files) {
        dbUpdateName = std::filesystem::path(patchPath).filename().string();
        return operateSuccess = false;
    }
    return upgradeDB(patchPath, files->workingCopy);
}

bool OtherContentDAO::upgradeDB(const std::string& patchPath, const std::string& destinationDBPath) {
    dbUpdateName = std::filesystem::path(patchPath).filename().string();
    operateSuccess = false;
    if (!deleteOtherContent(destinationDBPath)) return false;
    return insertOtherContent(patchPath, destinationDBPath);
}

bool OtherContentDAO::deleteOtherContent(const std::string& destinationDBPath) {
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            if (db.execute("delete from OtherContent")) return true;
            raiseSqlErrorNumber(db.lastError());
            return false;
        },
        &error);
    if (!operateSuccess) os::log::error("patch: auxiliary rows not deleted: " + error);
    return operateSuccess;
}

bool OtherContentDAO::insertOtherContent(const std::string& patchPath, const std::string& destinationDBPath) {
    operateSuccess = false;
    auto rows = getTestOtherContent(patchPath);
    if (!rows) return false;
    std::string error;
    operateSuccess = inWorkingCopyTransaction(
        destinationDBPath,
        [&](os::Database& db) {
            for (const auto& r : *rows) {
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
