// Two figures of the question bank, each against a bare baseline, on banks made by the bank maker:
//  read:  100 questions by id from a 5,000-question bank, TestDAO against a bare loop in this
//         program (sqlite3 statement, nettle Base64 and DES, nlohmann JSON parse of the same rows);
//  patch: a 5,000-row patch applied to that bank by BankUpdater (working copy, transactions,
//         checked replacement) against the sqlite3 command line running the equivalent
//         statements in one transaction.
// Prints each figure's median, the ratio and the target. Usage: bench_bank [--runs N]
#include <nettle/base64.h>
#include <nettle/des.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "core/session/QBHelper.h"
#include "core/store/BankUpdater.h"
#include "core/store/BaseDAO.h"
#include "core/store/TestDAO.h"
#include "platform/os/Database.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Value.h"
#include "qbank_config.h"
#include "tools/bankmaker/BankWriter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using os::Value;

namespace {

using bench::median;

const std::string kKey = "Bq5%mark";
const int kQuestions = 5000;


template <class Fn>
double seconds(Fn fn) {
    auto began = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// Text of about n characters, Chinese and Latin mixed, as question texts are.
std::string text(std::mt19937& rng, int n) {
    static const char* pieces[] = {"题目", "阅读", "下列", "选项", "正确", "the ", "answer ", "which ", "句子", "意思"};
    std::string s;
    while (static_cast<int>(s.size()) < n) s += pieces[rng() % 10];
    return s;
}

Value questionObject(std::mt19937& rng, std::int64_t aid, const std::string& tag) {
    Value items = Value::array();
    for (char c = 'A'; c <= 'D'; ++c)
        items.push_back(Value::object({{"Name", std::string(1, c)}, {"Text", text(rng, 40)}}));
    return Value::object({{"AID", aid},
                          {"ID", aid},
                          {"SortID", aid},
                          {"Title", tag + text(rng, 200)},
                          {"Items", items},
                          {"ItemNum", 4},
                          {"Answer", "B"},
                          {"Explain", text(rng, 300)}});
}

std::string prefix(std::int64_t batch) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "B%04d", static_cast<int>(batch));
    return buf;
}

std::string sqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// ---- the bare read loop

std::string base64Decode(const std::string& in) {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::string out(BASE64_DECODE_LENGTH(in.size()), '\0');
    size_t n = out.size();
    if (!base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(out.data()), in.size(), in.data()) ||
        !base64_decode_final(&ctx))
        return {};
    out.resize(n);
    return out;
}

std::string desDecrypt(const std::string& in, const std::string& key) {
    if (in.empty() || in.size() % 8) return {};
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
    std::string out(in.size(), '\0');
    des_decrypt(&ctx, in.size(), reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(in.data()));
    return out.substr(0, out.find('\0'));
}

// Opens the bank, derives the key, reads and parses the rows of the ids, closes the bank.
size_t bareRead(const std::string& path, const std::vector<std::int64_t>& ids) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    sqlite3_stmt* st = nullptr;
    std::string key;
    sqlite3_prepare_v2(db, "select Version, Time from DBVersion limit 1", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
        std::string time = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        bool v3 = sqlite3_column_int(st, 0) == 3;
        key = desDecrypt(base64Decode(v3 ? time.substr(5) : time), v3 ? QBANK_VERSION_RECORD_KEY_V3 : QBANK_VERSION_RECORD_KEY);
    }
    sqlite3_finalize(st);

    std::string sql = "select * from Test where AID in (";
    for (size_t i = 0; i < ids.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) sqlite3_bind_int64(st, static_cast<int>(i + 1), ids[i]);
    int pidColumn = -1, contentColumn = -1;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        std::string name = sqlite3_column_name(st, c);
        if (name == "PID") pidColumn = c;
        if (name == "TestContent") contentColumn = c;
    }
    std::vector<nlohmann::json> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string content = reinterpret_cast<const char*>(sqlite3_column_text(st, contentColumn));
        std::string plain;
        if (sqlite3_column_type(st, pidColumn) != SQLITE_NULL) plain = desDecrypt(base64Decode(content.substr(5)), key);
        if (plain.empty()) plain = desDecrypt(base64Decode(content), key);
        auto j = nlohmann::json::parse(plain, nullptr, false);
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out.size();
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
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[i + 1]);
    if (std::system("sqlite3 -version > /dev/null") != 0) {
        os::log::error("the sqlite3 command line is needed (apt-get install sqlite3)");
        return 1;
    }

    os::RunLoop::main().reset(true);
    os::TempHome home;
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "基准"}, {"Value", "benchbank"}}),
                                                       "saveAppName");
    fs::path bankPath = BaseDAO().getDBPath("").value();
    fs::path work = home.path() / "bench";
    fs::create_directories(work);

    // A 5,000-question Version 3 bank; one question in five was last written by a patch.
    std::mt19937 rng(11);
    bankmaker::Bank bank;
    bank.versions = {{3, bankmaker::versionTime(kKey, 3, "Kx9aQ").value(), 1}};
    for (std::int64_t aid = 1; aid <= kQuestions; ++aid) {
        std::string sealed = bankmaker::encipher(questionObject(rng, aid, "").toJson(), kKey).value();
        std::optional<std::int64_t> pid;
        if (aid % 5 == 0) {
            pid = 2;
            sealed = prefix(2) + sealed;
        }
        bank.questions.push_back({aid, "g" + std::to_string(aid), "ATEST", aid, pid, 0, sealed});
    }
    bank.otherContent = {{1, "Chapter", 1, "ChapterList", R"({"Body":[{"ID":1,"Name":"一","Total":5000}]})"}};
    bank.chapters = {{1, "一", "v", "<p>handout</p>"}};
    fs::path pristine = work / "pristine.db";
    if (!bankmaker::writeBank(pristine, bank)) return 1;
    std::printf("bank: %d questions, %.1f MB\n", kQuestions, fs::file_size(pristine) / 1048576.0);

    int failures = 0;

    // ---- read
    fs::copy_file(pristine, bankPath, fs::copy_options::overwrite_existing);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(1 + static_cast<std::int64_t>(rng() % kQuestions));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    while (ids.size() < 100) {
        std::int64_t id = 1 + static_cast<std::int64_t>(rng() % kQuestions);
        if (!std::binary_search(ids.begin(), ids.end(), id)) ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
    }
    std::shuffle(ids.begin(), ids.end(), rng);
    std::string idList;
    for (auto id : ids) idList += (idList.empty() ? "" : ",") + std::to_string(id);

    std::vector<double> ours, bare;
    const int readRuns = std::max(runs, 1) * 20;
    for (int i = 0; i < readRuns + 5; ++i) {  // five warm-up rounds, not counted
        size_t a = 0, b = 0;
        double ta = seconds([&] { a = TestDAO().getTestListWithType("ATEST", idList).size(); });
        double tb = seconds([&] { b = bareRead(bankPath.string(), ids); });
        if (a != 100 || b != 100) {
            os::log::error("read run " + std::to_string(i) + ": " + std::to_string(a) + " and " + std::to_string(b) + " questions");
            ++failures;
            break;
        }
        if (i >= 5) {
            ours.push_back(ta);
            bare.push_back(tb);
        }
    }
    double readRatio = 0;
    if (!ours.empty()) {
        readRatio = median(ours) / median(bare);
        std::printf("read 100 of %d questions (%d runs): TestDAO %.3f ms, bare loop %.3f ms, ratio %.2f (target <= 1.5)\n",
                    kQuestions, readRuns, median(ours) * 1e3, median(bare) * 1e3, readRatio);
    }

    // ---- patch: 5,000 rows (2,500 changes, 2,500 additions), 100 deletions, new contents
    bankmaker::Patch patch;
    patch.versions = {{3, bank.versions[0].time, 3}};
    for (std::int64_t aid = 1; aid <= 100; ++aid) patch.deleteAids.push_back(aid * 7);
    for (std::int64_t k = 0; k < 5000; ++k) {
        std::int64_t aid = k < 2500 ? 1 + k * 2 : kQuestions + k;
        std::string sealed = prefix(3) + bankmaker::encipher(questionObject(rng, aid, "改 ").toJson(), kKey).value();
        patch.questions.push_back({aid, "p" + std::to_string(aid) + "'s", "ATEST", aid, std::nullopt, 3, sealed});
    }
    patch.otherContent = {{1, "Chapter", 1, "ChapterList", R"({"Body":[{"ID":1,"Name":"一","Total":7400}]})"},
                          {2, "TestInfo", 2, "TestInfoList", R"({"Body":[]})"}};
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
            bool exists = q.aid <= kQuestions && !deleted;
            if (exists)
                sql << "UPDATE Test SET GUID=" << sqlText(q.guid) << ",Type='ATEST',ID=" << q.id
                    << ",PID=3,TestContent=" << sqlText(q.content) << " WHERE AID=" << q.aid << ";\n";
            else
                sql << "INSERT INTO Test(AID,GUID,Type,ID,PID,TestContent) VALUES(" << q.aid << "," << sqlText(q.guid)
                    << ",'ATEST'," << q.id << ",3," << sqlText(q.content) << ");\n";
        }
        sql << "DELETE FROM OtherContent;\n";
        for (const auto& o : patch.otherContent)
            sql << "INSERT INTO OtherContent(ID,Type,TID,KeyWord,Content) VALUES(" << o.id << "," << sqlText(o.type)
                << "," << o.tid << "," << sqlText(o.keyWord) << "," << sqlText(o.content) << ");\n";
        sql << "COMMIT;\n";
    }

    std::vector<double> ourPatch, cliPatch;
    fs::path cliBank = work / "cli.db";
    for (int i = 0; i < runs + 1; ++i) {  // one warm-up round, not counted
        fs::copy_file(pristine, bankPath, fs::copy_options::overwrite_existing);
        fs::copy_file(pristine, cliBank, fs::copy_options::overwrite_existing);
        bool ok = false;
        double ta = seconds([&] { ok = BankUpdater::applyPatch(patchPath.string()); });
        double tb = cliRun(cliBank, script);
        auto rows = TestDAO().getTestListWithType("ATEST", std::to_string(kQuestions + 4999) + ",1,14");
        if (!ok || tb < 0 || rows.size() != 2) {
            os::log::error("patch run " + std::to_string(i) + " failed");
            ++failures;
            break;
        }
        if (i == 0 && contents(bankPath) != contents(cliBank)) {
            os::log::error("the command line's statements do not give the same bank");
            ++failures;
            break;
        }
        if (i >= 1) {
            ourPatch.push_back(ta);
            cliPatch.push_back(tb);
        }
    }
    double patchRatio = 0;
    if (!ourPatch.empty()) {
        patchRatio = median(ourPatch) / median(cliPatch);
        std::printf("apply a 5,000-row patch (%d runs): BankUpdater %.1f ms, sqlite3 command line %.1f ms, ratio %.2f "
                    "(target <= 2)\n",
                    runs, median(ourPatch) * 1e3, median(cliPatch) * 1e3, patchRatio);
    }
    return failures ? 1 : 0;
}
