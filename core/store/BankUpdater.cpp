#include "core/store/BankUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "core/store/BaseDAO.h"
#include "core/store/DBVersionDAO.h"
#include "core/store/OtherContentDAO.h"
#include "core/store/TestAlterDAO.h"
#include "core/store/TestDAO.h"
#include "platform/os/CrashPoint.h"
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

// How many questions the check deciphers, spread over the table.
constexpr std::uint64_t kSampledQuestions = 32;

// The i-th of kSampledQuestions rowids spread evenly from first to first + span (every row of a
// table of fewer rows), without overflowing on any span.
std::int64_t spreadRowid(std::uint64_t first, std::uint64_t span, std::uint64_t i) {
    const std::uint64_t parts = kSampledQuestions - 1;
    return static_cast<std::int64_t>(first + span / parts * i + span % parts * i / parts);
}

// fn with up to kSampledQuestions rows of db's Test ("rowid, " + columns), spread by rowid from
// the first row to the last (rows a patch adds come last); every row of a smaller table. False
// when a query fails (why says which) or fn gives false.
bool eachSampledRow(os::Database& db, const std::string& columns, const std::function<bool(const os::DatabaseRow&)>& fn,
                    std::string* why) {
    auto range = db.query("select (select min(rowid) from Test), (select max(rowid) from Test)");
    if (!range || range->empty()) {
        *why = db.lastError();
        return false;
    }
    if (!range->front().text(size_t{0})) return true;  // no rows
    const auto first = static_cast<std::uint64_t>(range->front().integer(size_t{0}));
    const auto span = static_cast<std::uint64_t>(range->front().integer(size_t{1})) - first;
    const std::string sql = "select rowid, " + columns + " from Test where rowid >= ? order by rowid limit 1";
    std::int64_t next = static_cast<std::int64_t>(first);  // the least rowid not yet taken
    for (std::uint64_t i = 0; i < kSampledQuestions; ++i) {
        auto target = spreadRowid(first, span, i);
        if (target < next) continue;
        auto rows = db.query(sql, {static_cast<long long>(target)});
        if (!rows) {
            *why = db.lastError();
            return false;
        }
        if (rows->empty()) break;
        if (!fn(rows->front())) return false;
        if (rows->front().integer(size_t{0}) == INT64_MAX) break;
        next = rows->front().integer(size_t{0}) + 1;
    }
    return true;
}

// A question row (PID, TestContent) deciphers to an object under key.
bool deciphers(const os::DatabaseRow& row, const std::string& key) {
    auto content = row.text("TestContent");
    auto question = content ? TestDAO::questionOf(*content, !row.isNull("PID"), key) : std::nullopt;
    return question && question->isObject();
}

// The content key derives and the sampled questions decipher to objects under it.
bool questionsDecipher(os::Database& db, std::string* why) {
    auto key = BaseDAO::contentKey(db);
    if (!key) {
        *why = "no content key";
        return false;
    }
    return eachSampledRow(
        db, "PID, TestContent",
        [&](const os::DatabaseRow& row) {
            if (deciphers(row, *key)) return true;
            *why = "question at row " + row.text(size_t{0}).value_or("?") + " does not decipher";
            return false;
        },
        why);
}

// The questions a patch wrote, sampled as questionsDecipher samples the bank: the AIDs of the
// patch's sampled rows are looked up in the bank and must decipher to objects.
bool patchedQuestionsDecipher(os::Database& db, const std::string& patchPath, std::string* why) {
    auto patch = os::Database::open(patchPath, os::Database::Mode::ReadOnly, why);
    if (!patch) return false;
    auto key = BaseDAO::contentKey(db);
    if (!key) {
        *why = "no content key";
        return false;
    }
    return eachSampledRow(
        *patch, "AID",
        [&](const os::DatabaseRow& picked) {
            const std::int64_t aid = picked.integer(size_t{1});
            auto rows = db.query("select PID, TestContent from Test where AID = ? limit 1", {static_cast<long long>(aid)});
            if (!rows) {
                *why = db.lastError();
                return false;
            }
            if (rows->empty() || deciphers(rows->front(), *key)) return true;  // empty: an AID kept otherwise
            *why = "question " + std::to_string(aid) + " of the patch does not decipher";
            return false;
        },
        why);
}

// The file holds a database's pages whole: the header's page count times its page size is the
// file's length. A bank cut short or run on (a transfer or a copy that broke off) fails here. The
// count is kept by every SQLite since 3.7.0; nothing when the header does not vouch for it
// (an older writer), so the caller checks every page instead.
std::optional<bool> wholePages(const std::string& path, std::string* why) {
    unsigned char header[100];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot open";
        return false;
    }
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, header, sizeof header, 0) == sizeof header;
    ::close(fd);
    auto be = [&](size_t at, size_t width) {
        std::uint64_t v = 0;
        for (size_t k = 0; k < width; ++k) v = v << 8 | header[at + k];
        return v;
    };
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) {
        *why = "not a database file";
        return false;
    }
    const std::uint64_t pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        *why = "no valid page size";
        return false;
    }
    if (be(92, 4) != be(24, 4) || be(28, 4) == 0) return std::nullopt;
    if (be(28, 4) * pageSize != static_cast<std::uint64_t>(st.st_size)) {
        *why = "the file holds " + std::to_string(st.st_size) + " bytes, its header " + std::to_string(be(28, 4)) +
               " pages of " + std::to_string(pageSize);
        return false;
    }
    return true;
}

}  // namespace

bool BankUpdater::applyPatch(const std::string& patchPath) {
    auto paths = BaseDAO::patchFiles();
    if (!paths) return fail("no subject chosen: patch not applied");
    return applyPatch(patchPath, paths->workingCopy, paths->bank);
}

bool BankUpdater::applyPatch(const std::string& patchPath, const std::string& workingCopyPath, const std::string& bankPath) {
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

    // 5. The working copy in place of the bank. It is scratch, so it moves rather than being
    // copied; it was made from the bank, which was checked whole when it went in, and SQLite wrote
    // only the patch's rows into it, so the check looks at those rows instead of every page.
    return putInPlace(workingCopyPath, bankPath, &patchPath);
}

bool BankUpdater::replaceBank(const std::string& newBankPath) {
    auto paths = BaseDAO::patchFiles();
    if (!paths) return fail("no subject chosen: bank not replaced");
    return replaceBank(newBankPath, paths->bank);
}

bool BankUpdater::replaceBank(const std::string& newBankPath, const std::string& bankPath, bool* unusable) {
    return putInPlace(newBankPath, bankPath, nullptr, unusable);
}

bool BankUpdater::putInPlace(const std::string& newBankPath, const std::string& bankPath, const std::string* patchPath,
                             bool* unusable) {
    if (unusable) *unusable = false;
    fs::path bank(bankPath);
    fs::path incoming = bank.parent_path() / ("." + bank.filename().string() + ".incoming");
    std::error_code ec;
    removeDatabaseFile(incoming);
    fs::create_directories(bank.parent_path(), ec);
    std::string why;
    bool there = false;
    if (patchPath) {
        fs::rename(newBankPath, incoming, ec);  // fails across file systems: then it is copied
        there = !ec;
    }
    if (!there && !fs::copy_file(newBankPath, incoming, fs::copy_options::overwrite_existing, ec)) {
        why = "cannot copy " + newBankPath + ": " + ec.message();
    } else {
        os::crashpoint::reach("bank.copied");
        if (patchPath ? !isUsablePatchedBank(incoming.string(), *patchPath, &why) : !isUsableBank(incoming.string(), &why)) {
            why = newBankPath + " is no usable bank: " + why;
            if (unusable) *unusable = true;
        } else if (!syncPath(incoming, O_RDONLY)) {
            why = "cannot write " + incoming.string() + " out";
        } else {
            fs::rename(incoming, bank, ec);
            if (!ec) {
                os::crashpoint::reach("bank.replaced");
                // The rename lasts only once the folder is written out.
                if (!syncFolderOf(bank.string())) os::log::error("bank: cannot sync the folder of " + bankPath);
                return true;
            }
            why = "cannot rename " + incoming.string() + ": " + ec.message();
        }
    }
    removeDatabaseFile(incoming);
    return fail(why);
}

bool BankUpdater::syncFolderOf(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return false;
    return syncPath(absolute.parent_path(), O_RDONLY | O_DIRECTORY);
}

bool BankUpdater::isUsableBank(const std::string& path, std::string* why) { return isUsable(path, nullptr, why); }

bool BankUpdater::isUsablePatchedBank(const std::string& path, const std::string& patchPath, std::string* why) {
    return isUsable(path, &patchPath, why);
}

bool BankUpdater::isUsable(const std::string& path, const std::string* patchPath, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    std::string error;
    // A full bank arrives whole or not (its archive's checksums cover its bytes); a cut is seen
    // in its header, the wrong file in its tables, a bank under another key in its questions.
    // Every page is read only when the header cannot tell the cut (a very old writer's file).
    std::optional<bool> whole = true;
    if (!patchPath && !(whole = wholePages(path, &error)).value_or(true)) return refuse(error);
    auto db = os::Database::open(path, os::Database::Mode::ReadOnly, &error);
    if (!db) return refuse(error);
    for (const char* table : {"Test", "DBVersion", "OtherContent", "Chapter"})
        if (!db->tableExists(table)) return refuse(std::string("no table ") + table);
    if (!whole) {
        auto check = db->query("PRAGMA quick_check");
        if (!check) return refuse(db->lastError());
        if (check->empty() || check->front().text(size_t{0}) != "ok")
            return refuse("quick_check: " +
                          (check->empty() ? std::string("no answer") : check->front().text(size_t{0}).value_or("")));
    }
    std::string undeciphered;
    if (!questionsDecipher(*db, &undeciphered)) return refuse(undeciphered);
    if (patchPath && !patchedQuestionsDecipher(*db, *patchPath, &undeciphered)) return refuse(undeciphered);
    return true;
}
