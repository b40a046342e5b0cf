// Three figures of the question bank, each against its floors, on banks made by the bank maker:
//  read:  100 questions by id from a 5,000-question bank, TestDAO against the bare loop of
//         bench/BareRead.h (sqlite3 statement, nettle Base64 and DES, nlohmann JSON parse of the same rows)
//         and against a tight floor (the same with no copies: one buffer, DES in place);
//  patch: a 5,000-row patch applied to that bank by BankUpdater (working copy, transactions,
//         checked replacement) against its floor: copy the bank, SQL reading the attached patch
//         in one transaction on the copy (scratch, so without a journal or SQLite's syncs; new
//         rows found by an index probe each, NOT EXISTS), fsync, rename over the bank it
//         replaces, fsync of the folder (the rename lasts, as ours); beside it the sqlite3 command
//         line running the equivalent statements in one transaction, and the floor with SQLite's
//         journal and syncs;
//  install: a full bank put in place by BankUpdater::replaceBank (copy, check, fsync, rename,
//         folder fsync) against copy, fsync, rename, and against the same with the folder fsync
//         (what the rename needs to last a power cut); the check alone is timed apart.
// Each round alternates which side runs first; the first patch round checks all three banks are
// the same. Install and patch rounds write the page cache out (sync) before each timed side, so
// that no side pays for writing back the files the round prepared or another side left. Prints
// each figure's median with its spread over the rounds, the ratios (for install and patch, the
// median of each round's ratio) with their targets and whether they were met, and the machine's
// load averages. Exits non-zero only when a side failed or the banks differ.
// Usage: bench_bank [--runs N] [--questions N (default 5,000, at least 1,000)] [--smoke]
#include <nettle/base64.h>
#include <nettle/des.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/BareRead.h"
#include "bench/Stats.h"
#include "core/session/QBHelper.h"
#include "core/store/BankUpdater.h"
#include "core/store/BaseDAO.h"
#include "core/store/TestDAO.h"
#include "platform/os/Application.h"
#include "platform/os/Database.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Value.h"
#include "qbank_config.h"
#include "tools/bankmaker/BankWriter.h"
#include "tools/bankmaker/Synthetic.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using os::Value;

namespace {

using bench::bareRead;
using bench::contentKey;
using bench::loadAverage;
using bench::median;
using bench::ratios;
using bench::selectIds;
using bench::spread;

const std::string kKey = "Bq5%mark";
int bankQuestions = 5000;  // --questions

template <class Fn>
double seconds(Fn fn) {
    auto began = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// The dirty page cache written out, outside the timed spans.
void settle() { ::sync(); }

std::string sqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// ---- the bare read loop (bench/BareRead.h) and its tight floor

// The tight floor under reading: as bareRead, but the rows' texts are read where SQLite holds them,
// Base64 decodes into one buffer kept across rows and DES deciphers it in place.
size_t tightRead(const std::string& path, const std::vector<std::int64_t>& ids) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    std::string key = contentKey(db);
    if (key.size() < 8) {
        sqlite3_close(db);
        return 0;
    }
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));

    sqlite3_stmt* st = selectIds(db, "PID, TestContent", ids);
    std::vector<uint8_t> buffer;
    std::vector<nlohmann::json> out;
    auto open = [&](const char* text, size_t n, nlohmann::json& j) {
        base64_decode_ctx b64;
        base64_decode_init(&b64);
        buffer.resize(BASE64_DECODE_LENGTH(n));
        size_t len = buffer.size();
        if (!base64_decode_update(&b64, &len, buffer.data(), n, text) || !base64_decode_final(&b64) || !len || len % 8)
            return false;
        des_decrypt(&ctx, len, buffer.data(), buffer.data());
        const char* begin = reinterpret_cast<const char*>(buffer.data());
        const char* end = static_cast<const char*>(std::memchr(begin, 0, len));
        j = nlohmann::json::parse(begin, end ? end : begin + len, nullptr, false);
        return !j.is_discarded();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 1));
        nlohmann::json j;
        bool ok = sqlite3_column_type(st, 0) != SQLITE_NULL && n > 5 && open(text + 5, n - 5, j);
        if (ok || open(text, n, j)) out.push_back(std::move(j));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out.size();
}

// The floor under applying a patch: copy the bank, attach the patch and move its rows with SQL
// that reads it directly, in one transaction, write the copy out and rename it over the target.
// The copy is scratch until renamed (a failure throws it away), so it needs neither a journal nor
// SQLite's syncs: the floor's syncs are the fsync of the finished file and of its folder after the
// rename (without it the new bank may not survive a crash, which ours guarantees). With sqliteSyncs, SQLite
// keeps its journal and syncs it and the file at the commit (its defaults; the floor of earlier
// figures): each sync waits for the file system's journal, which other writers on the machine fill.
bool floorPatch(const fs::path& bank, const fs::path& patch, const fs::path& work, const fs::path& target, bool sqliteSyncs) {
    std::error_code ec;
    if (!fs::copy_file(bank, work, fs::copy_options::overwrite_existing, ec)) return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(work.c_str(), &db) == SQLITE_OK;
    std::string sql = (sqliteSyncs ? "" : "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; ") +
                      ("ATTACH " + sqlText(patch.string())) + R"( AS p;
        BEGIN;
        INSERT INTO DBVersion(Version, Time, BatchID) SELECT Version, Time, BatchID FROM p.DBVersion ORDER BY ID;
        DELETE FROM Test WHERE AID IN (SELECT AID FROM p.Test_Delete);
        UPDATE Test SET GUID = n.GUID, Type = n.Type, ID = n.ID, PID = (SELECT max(BatchID) FROM p.DBVersion),
            TestContent = n.TestContent FROM p.Test AS n WHERE Test.AID = n.AID;
        INSERT INTO Test(AID, GUID, Type, ID, PID, TestContent)
            SELECT AID, GUID, Type, ID, BatchID, TestContent FROM p.Test AS n
            WHERE NOT EXISTS (SELECT 1 FROM main.Test AS t WHERE t.AID = n.AID);
        DELETE FROM OtherContent;
        INSERT INTO OtherContent(ID, Type, TID, KeyWord, Content) SELECT ID, Type, TID, KeyWord, Content FROM p.OtherContent;
        COMMIT;
        DETACH p;)";
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
    ok = ok && fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    fs::rename(work, target, ec);
    // The rename lasts once the folder is written out, as ours makes it last.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    return ok && !ec;
}

// Every row of the tables a patch writes, for comparing two banks.
std::vector<std::string> contents(const fs::path& path) {
    std::vector<std::string> out;
    auto db = os::Database::open(path, os::Database::Mode::ReadOnly);
    if (!db) return out;
    for (const char* sql : {"select AID, GUID, Type, ID, PID, TestContent from Test order by AID",
                            "select Version, Time, BatchID from DBVersion order by ID",
                            "select ID, Type, TID, KeyWord, Content from OtherContent order by ID"})
        for (const auto& r : db->query(sql).value_or(std::vector<os::DatabaseRow>{})) {
            std::string line;
            for (size_t i = 0; i < r.columnCount(); ++i) line += r.text(i).value_or("NULL") + "|";
            out.push_back(line);
        }
    return out;
}

double cliRun(const fs::path& db, const fs::path& script) {
    std::string cmd = "sqlite3 '" + db.string() + "' < '" + script.string() + "' > /dev/null";
    double s = seconds([&] {
        if (std::system(cmd.c_str()) != 0) s = -1;
    });
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--questions") bankQuestions = std::max(1000, std::atoi(argv[i + 1]));
    }
    if (bench::smoke(argc, argv)) {
        runs = 1;
        bankQuestions = 1000;
    }
    if (std::system("sqlite3 -version > /dev/null") != 0) {
        os::log::error("the sqlite3 command line is needed (apt-get install sqlite3)");
        return 1;
    }

    os::RunLoop::main().reset(true);
    os::Application::keepFreedMemory();  // as the app runs (both sides share the process)
    os::TempHome home;
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "基准"}, {"Value", "benchbank"}}), "saveAppName");
    fs::path bankPath = BaseDAO().getDBPath("").value();
    fs::path work = home.path() / "bench";
    fs::create_directories(bankPath.parent_path());
    fs::create_directories(work);

    // A 5,000-question Version 3 bank; one question in five was last written by a patch.
    std::mt19937 rng(11);
    bankmaker::SyntheticOptions made;
    made.questions = bankQuestions;
    made.key = kKey;
    bankmaker::Bank bank = bankmaker::syntheticBank(made);
    fs::path pristine = work / "pristine.db";
    if (!bankmaker::writeBank(pristine, bank)) return 1;
    std::printf("bank: %d questions, %.1f MB (%s)\n", bankQuestions, fs::file_size(pristine) / 1048576.0,
                loadAverage().c_str());

    int failures = 0;

    // ---- read
    fs::copy_file(pristine, bankPath, fs::copy_options::overwrite_existing);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(1 + static_cast<std::int64_t>(rng() % bankQuestions));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    while (ids.size() < 100) {
        std::int64_t id = 1 + static_cast<std::int64_t>(rng() % bankQuestions);
        if (!std::binary_search(ids.begin(), ids.end(), id)) ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
    }
    std::shuffle(ids.begin(), ids.end(), rng);
    std::string idList;
    for (auto id : ids) idList += (idList.empty() ? "" : ",") + std::to_string(id);

    std::vector<double> ours, bare, tight;
    const int readRuns = std::max(runs, 1) * 20;
    for (int i = 0; i < readRuns + 5; ++i) {  // five warm-up rounds, not counted
        size_t a = 0, b = 0, c = 0;
        double ta = 0, tb = 0, tc = 0;
        auto runOurs = [&] { ta = seconds([&] { a = TestDAO().getTestListWithType("ATEST", idList).size(); }); };
        auto runFloors = [&] {
            tb = seconds([&] { b = bareRead(bankPath.string(), ids); });
            tc = seconds([&] { c = tightRead(bankPath.string(), ids); });
        };
        bench::inTurn(i, runOurs, runFloors);
        if (a != 100 || b != 100 || c != 100) {
            os::log::error("read run " + std::to_string(i) + ": " + std::to_string(a) + ", " + std::to_string(b) + " and " +
                           std::to_string(c) + " questions");
            ++failures;
            break;
        }
        if (i >= 5) {
            ours.push_back(ta);
            bare.push_back(tb);
            tight.push_back(tc);
        }
    }
    if (!ours.empty()) {
        const double toBare = median(ours) / median(bare), toTight = median(ours) / median(tight);
        std::printf(
            "read 100 of %d questions (%d runs): TestDAO %.3f ms; bare loop %.3f ms, ratio %.2f (target <= 1.5: "
            "%s); tight floor %.3f ms, ratio %.2f (target <= 1.2: %s)\n",
            bankQuestions, readRuns, median(ours) * 1e3, median(bare) * 1e3, toBare, bench::verdict(toBare, 1.5),
            median(tight) * 1e3, toTight, bench::verdict(toTight, 1.2));
    }

    // ---- install: a full bank in place of the subject's, against copy, fsync, rename
    std::vector<double> ourInstall, floorInstall, checkInstall, syncedFloorInstall;
    fs::path installCopy = work / "install-copy.db", installTarget = work / "install-target.db";
    for (int i = 0; i < runs + 1; ++i) {  // one warm-up round, not counted
        bool ok = false, floorOk = false;
        double ta = 0, tb = 0, td = 0;
        auto runOurs = [&] {
            settle();
            ta = seconds([&] { ok = BankUpdater::replaceBank(pristine.string()); });
        };
        auto runFloor = [&] {
            settle();
            tb = seconds([&] {
                std::error_code ec;
                floorOk = fs::copy_file(pristine, installCopy, fs::copy_options::overwrite_existing, ec);
                int fd = ::open(installCopy.c_str(), O_RDONLY | O_CLOEXEC);
                floorOk = floorOk && fd >= 0 && ::fsync(fd) == 0;
                if (fd >= 0) ::close(fd);
                fs::rename(installCopy, installTarget, ec);
                floorOk = floorOk && !ec;
            });
            // What the rename needs to last a power cut, as ours does: the folder written out.
            td = seconds([&] { floorOk = floorOk && BankUpdater::syncFolderOf(installTarget.string()); });
        };
        bench::inTurn(i, runOurs, runFloor);
        double tc = seconds([&] { ok = ok && BankUpdater::isUsableBank(pristine.string()); });
        if (!ok || !floorOk || fs::file_size(bankPath) != fs::file_size(installTarget)) {
            os::log::error("install run " + std::to_string(i) + " failed");
            ++failures;
            break;
        }
        if (i >= 1) {
            ourInstall.push_back(ta);
            floorInstall.push_back(tb);
            checkInstall.push_back(tc);
            syncedFloorInstall.push_back(tb + td);
        }
    }
    if (!ourInstall.empty()) {
        const double ratio = median(ratios(ourInstall, floorInstall)),
                     syncedRatio = median(ratios(ourInstall, syncedFloorInstall));
        std::printf(
            "install a %.1f MB bank (%zu rounds, %s): BankUpdater %s ms; floor (copy, fsync, rename) %s ms, "
            "ratio %s (target <= 1.5: %s); floor and the folder synced as ours is %s ms, ratio %s (target <= 1.5: "
            "%s); the check alone %s ms\n",
            fs::file_size(pristine) / 1048576.0, ourInstall.size(), loadAverage().c_str(), spread(ourInstall, 1e3, 1).c_str(),
            spread(floorInstall, 1e3, 1).c_str(), spread(ratios(ourInstall, floorInstall)).c_str(),
            ratio <= 1.5 ? "met" : "missed", spread(syncedFloorInstall, 1e3, 1).c_str(),
            spread(ratios(ourInstall, syncedFloorInstall)).c_str(), syncedRatio <= 1.5 ? "met" : "missed",
            spread(checkInstall, 1e3, 1).c_str());
    }

    // ---- patch: 5,000 rows (2,500 changes, 2,500 additions), 100 deletions, new contents
    bankmaker::Patch patch = bankmaker::syntheticPatch(made, 5000, 100);
    fs::path patchPath = work / "patch.db";
    if (!bankmaker::writePatch(patchPath, patch)) return 1;

    // The same changes as statements, in one transaction, for the command line.
    fs::path script = work / "patch.sql";
    {
        std::ofstream sql(script);
        sql << "BEGIN;\n";
        sql << "INSERT INTO DBVersion(Version,Time,BatchID) VALUES(3," << sqlText(patch.versions[0].time) << ",3);\n";
        sql << "DELETE FROM Test WHERE AID IN (";
        for (size_t i = 0; i < patch.deleteAids.size(); ++i) sql << (i ? "," : "") << patch.deleteAids[i];
        sql << ");\n";
        for (const auto& q : patch.questions) {
            bool deleted = q.aid % 7 == 0 && q.aid <= 700;
            bool exists = q.aid <= bankQuestions && !deleted;
            if (exists)
                sql << "UPDATE Test SET GUID=" << sqlText(q.guid) << ",Type='ATEST',ID=" << q.id
                    << ",PID=3,TestContent=" << sqlText(q.content) << " WHERE AID=" << q.aid << ";\n";
            else
                sql << "INSERT INTO Test(AID,GUID,Type,ID,PID,TestContent) VALUES(" << q.aid << "," << sqlText(q.guid)
                    << ",'ATEST'," << q.id << ",3," << sqlText(q.content) << ");\n";
        }
        sql << "DELETE FROM OtherContent;\n";
        for (const auto& o : patch.otherContent)
            sql << "INSERT INTO OtherContent(ID,Type,TID,KeyWord,Content) VALUES(" << o.id << "," << sqlText(o.type) << ","
                << o.tid << "," << sqlText(o.keyWord) << "," << sqlText(o.content) << ");\n";
        sql << "COMMIT;\n";
    }

    std::vector<double> ourPatch, cliPatch, floorPatchTimes, syncedFloorTimes;
    const std::string loadBefore = loadAverage();
    fs::path cliBank = work / "cli.db", floorBank = work / "floor.db", syncedBank = work / "synced-floor.db",
             floorWork = work / "floor-work.db";
    for (int i = 0; i < runs + 1; ++i) {  // one warm-up round, not counted
        fs::copy_file(pristine, bankPath, fs::copy_options::overwrite_existing);
        fs::copy_file(pristine, cliBank, fs::copy_options::overwrite_existing);
        // The floor's copy replaces a bank as ours does: dropping the old file's blocks is part
        // of the work (about a fifth of it at 200,000 questions).
        fs::copy_file(pristine, floorBank, fs::copy_options::overwrite_existing);
        fs::copy_file(pristine, syncedBank, fs::copy_options::overwrite_existing);
        bool ok = false, floorOk = false, syncedOk = false;
        double ta = 0, tb = 0, tc = 0, td = 0;
        auto runOurs = [&] {
            settle();
            ta = seconds([&] { ok = BankUpdater::applyPatch(patchPath.string()); });
        };
        auto runOthers = [&] {
            settle();
            tb = cliRun(cliBank, script);
            settle();
            tc = seconds([&] { floorOk = floorPatch(pristine, patchPath, floorWork, floorBank, false); });
            settle();
            td = seconds([&] { syncedOk = floorPatch(pristine, patchPath, floorWork, syncedBank, true); });
        };
        bench::inTurn(i, runOurs, runOthers);
        auto rows = TestDAO().getTestListWithType("ATEST", std::to_string(std::max(bankQuestions, 5000) + 2500) + ",1,14");
        if (!ok || !floorOk || !syncedOk || tb < 0 || rows.size() != 2) {
            os::log::error("patch run " + std::to_string(i) + " failed");
            ++failures;
            break;
        }
        if (i == 0 && (contents(bankPath) != contents(cliBank) || contents(bankPath) != contents(floorBank) ||
                       contents(bankPath) != contents(syncedBank))) {
            os::log::error("the command line's statements or the floor's SQL do not give the same bank");
            ++failures;
            break;
        }
        if (i >= 1) {
            ourPatch.push_back(ta);
            cliPatch.push_back(tb);
            floorPatchTimes.push_back(tc);
            syncedFloorTimes.push_back(td);
        }
    }
    if (!ourPatch.empty()) {
        const double ratio = median(ratios(ourPatch, floorPatchTimes));
        std::printf(
            "apply a 5,000-row patch to %d questions (%zu rounds, %s before, %s after): BankUpdater %s ms; floor "
            "(copy, attached patch in SQL without a journal, NOT EXISTS, fsync, rename, folder fsync) %s ms; ratio %s "
            "(target <= 1.2: %s); beside it, the sqlite3 command line %s ms, ratio %s; the floor with SQLite's "
            "journal and syncs %s ms, ratio %s\n",
            bankQuestions, ourPatch.size(), loadBefore.c_str(), loadAverage().c_str(), spread(ourPatch, 1e3, 1).c_str(),
            spread(floorPatchTimes, 1e3, 1).c_str(), spread(ratios(ourPatch, floorPatchTimes)).c_str(),
            bench::verdict(ratio, 1.2), spread(cliPatch, 1e3, 1).c_str(), spread(ratios(ourPatch, cliPatch)).c_str(),
            spread(syncedFloorTimes, 1e3, 1).c_str(), spread(ratios(ourPatch, syncedFloorTimes)).c_str());
    }
    return failures ? 1 : 0;
}
