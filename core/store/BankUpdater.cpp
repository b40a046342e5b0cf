#include "core/store/BankUpdater.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/session/QBHelper.h"
#include "core/store/BaseDAO.h"
#include "core/store/DBVersionDAO.h"
#include "core/store/OtherContentDAO.h"
#include "core/store/TestAlterDAO.h"
#include "platform/os/Database.h"
#include "platform/os/Log.h"

namespace fs = std::filesystem;

namespace {

bool fail(const std::string& why) {
    os::log::error("bank: " + why);
    return false;
}

// A database file with whatever SQLite kept beside it; a journal left by an interrupted write
// would otherwise be played back into the next file of that name.
void removeDatabaseFile(const fs::path& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::path(path.string() + suffix), ec);
}

bool syncPath(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct BankFiles {
    std::string working, bank;
};

std::optional<BankFiles> chosenSubjectPaths() {
    std::string value = QBHelper::getSubjectEName();
    if (value.empty()) return std::nullopt;
    BaseDAO dao;
    auto bank = dao.getDBPath("");
    auto working = dao.getDBPathUpdate(value + ".db");
    if (!bank || !working) return std::nullopt;
    return BankFiles{*working, *bank};
}

}  // namespace

bool BankUpdater::applyPatch(const std::string& patchPath) {
    auto paths = chosenSubjectPaths();
    if (!paths) return fail("no subject chosen: patch not applied");
    return applyPatch(patchPath, paths->working, paths->bank);
}

bool BankUpdater::applyPatch(const std::string& patchPath, const std::string& workingCopyPath,
                             const std::string& bankPath) {
    // 1. A fresh working copy of the bank.
    std::error_code ec;
    removeDatabaseFile(workingCopyPath);
    fs::create_directories(fs::path(workingCopyPath).parent_path(), ec);
    if (!fs::copy_file(bankPath, workingCopyPath, fs::copy_options::overwrite_existing, ec))
        return fail("cannot copy the bank to " + workingCopyPath + ": " + ec.message());

    // 2-4. The patch, in transactions on the working copy only.
    if (!DBVersionDAO().upgradeDB(patchPath, workingCopyPath)) return fail("patch failed at its version rows");
    if (!TestAlterDAO().upgradeDB(patchPath, workingCopyPath)) return fail("patch failed at its questions");
    if (!OtherContentDAO().upgradeDB(patchPath, workingCopyPath)) return fail("patch failed at its contents");

    // 5. The working copy in place of the bank.
    return replaceBank(workingCopyPath, bankPath);
}

bool BankUpdater::replaceBank(const std::string& newBankPath) {
    auto paths = chosenSubjectPaths();
    if (!paths) return fail("no subject chosen: bank not replaced");
    return replaceBank(newBankPath, paths->bank);
}

bool BankUpdater::replaceBank(const std::string& newBankPath, const std::string& bankPath) {
    fs::path bank(bankPath);
    fs::path incoming = bank.parent_path() / ("." + bank.filename().string() + ".incoming");
    std::error_code ec;
    removeDatabaseFile(incoming);
    fs::create_directories(bank.parent_path(), ec);
    std::string why;
    if (!fs::copy_file(newBankPath, incoming, fs::copy_options::overwrite_existing, ec)) {
        why = "cannot copy " + newBankPath + ": " + ec.message();
    } else if (!isUsableBank(incoming.string(), &why)) {
        why = newBankPath + " is no usable bank: " + why;
    } else if (!syncPath(incoming, O_RDONLY)) {
        why = "cannot write " + incoming.string() + " out";
    } else {
        fs::rename(incoming, bank, ec);
        if (!ec) {
            syncPath(bank.parent_path(), O_RDONLY | O_DIRECTORY);
            return true;
        }
        why = "cannot rename " + incoming.string() + ": " + ec.message();
    }
    removeDatabaseFile(incoming);
    return fail(why);
}

bool BankUpdater::isUsableBank(const std::string& path, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    std::string error;
    auto db = os::Database::open(path, os::Database::Mode::ReadOnly, &error);
    if (!db) return refuse(error);
    for (const char* table : {"Test", "DBVersion", "OtherContent", "Chapter"})
        if (!db->tableExists(table)) return refuse(std::string("no table ") + table);
    auto check = db->query("PRAGMA quick_check");
    if (!check) return refuse(db->lastError());
    if (check->empty() || check->front().text(size_t{0}) != "ok")
        return refuse("quick_check: " + (check->empty() ? std::string("no answer") : check->front().text(size_t{0}).value_or("")));
    return true;
}
