/*
 * Turns bank and patch descriptions into SQLite files in the app's layout, and supplies the cipher
 * steps that produce the stored Time and TestContent text. Both writers go through writeDatabase,
 * which fills a temporary file inside one transaction and renames it into place, so any failing
 * statement here makes the whole file fail. A bank has the Chapter table and a PID column on Test;
 * a patch instead gives each Test row a BatchID and lists removed AIDs in Test_Delete.
 */
#include "tools/bankmaker/BankWriter.h"

#include "platform/os/Crypto.h"
#include "platform/os/Database.h"
#include "qbank_config.h"
#include "tools/bankmaker/DatabaseFile.h"

namespace fs = std::filesystem;

namespace bankmaker {

namespace {

using os::Database;

bool insertOtherContent(Database& d, const std::vector<OtherContentRow>& rows) {
    for (const auto& r : rows)
        if (!run(d, "INSERT INTO OtherContent (ID, Type, TID, KeyWord, Content) VALUES (?, ?, ?, ?, ?)",
                 {r.id, r.type, r.tid, r.keyWord, r.content}))
            return false;
    return true;
}

}  // namespace

std::string versionRecordKey(int version) { return version == 3 ? QBANK_VERSION_RECORD_KEY_V3 : QBANK_VERSION_RECORD_KEY; }

std::optional<std::string> encipher(std::string_view text, std::string_view key) {
    // Padding rounds up to whole eight-byte blocks: 13 bytes become 16 with three NULs, 16 bytes
    // stay 16, and empty text stays empty.
    std::string padded(text);
    padded.resize((padded.size() + 7) / 8 * 8, '\0');
    auto cipher = os::Crypto::desEncrypt(padded, key);
    if (!cipher) return std::nullopt;
    return os::Crypto::base64Encode(*cipher);
}

std::optional<std::string> versionTime(std::string_view contentKey, int version, std::string_view prefix) {
    auto sealed = encipher(contentKey, versionRecordKey(version));
    if (!sealed) return std::nullopt;
    // Only Version 3 takes a prefix, and it must be exactly five characters; other versions ignore
    // prefix entirely.
    if (version != 3) return sealed;
    if (prefix.size() != 5) return std::nullopt;
    return std::string(prefix) + *sealed;
}

bool writeBank(const fs::path& path, const Bank& bank, std::string* error) {
    return writeDatabase(path, error, [&](Database& d) {
        // The tables must exist before any insert, because each insert below names their columns.
        // A statement that fails returns false, so writeDatabase reports the failure and removes
        // the temporary file.
        if (!run(d,
                 "CREATE TABLE DBVersion (ID INTEGER PRIMARY KEY AUTOINCREMENT, Version NUMERIC, Time TEXT, "
                 "BatchID INTEGER)") ||
            !run(d, "CREATE TABLE Test (AID INTEGER, GUID TEXT, Type TEXT, ID INTEGER, PID INTEGER, TestContent TEXT)") ||
            !run(d, "CREATE INDEX TestAID ON Test (AID)") ||
            !run(d, "CREATE TABLE OtherContent (ID INTEGER, Type TEXT, TID INTEGER, KeyWord TEXT, Content TEXT)") ||
            !run(d, "CREATE TABLE Chapter (CptID INTEGER, chapter TEXT, Avifile TEXT, Teachfile TEXT)"))
            return false;
        for (const auto& v : bank.versions)
            if (!run(d, "INSERT INTO DBVersion (Version, Time, BatchID) VALUES (?, ?, ?)", {v.version, v.time, v.batchId}))
                return false;
        for (const auto& q : bank.questions) {
            // A missing pid binds SQL NULL, which is how rows never touched by a patch read back
            // through isNull("PID").
            Database::Param pid = q.pid ? Database::Param(*q.pid) : Database::Param(nullptr);
            if (!run(d, "INSERT INTO Test (AID, GUID, Type, ID, PID, TestContent) VALUES (?, ?, ?, ?, ?, ?)",
                     {q.aid, q.guid, q.type, q.id, pid, q.content}))
                return false;
        }
        if (!insertOtherContent(d, bank.otherContent)) return false;
        for (const auto& c : bank.chapters)
            if (!run(d, "INSERT INTO Chapter (CptID, chapter, Avifile, Teachfile) VALUES (?, ?, ?, ?)",
                     {c.cptId, c.chapter, c.avifile, c.teachfile}))
                return false;
        return true;
    });
}

bool writePatch(const fs::path& path, const Patch& patch, std::string* error) {
    return writeDatabase(path, error, [&](Database& d) {
        // The patch schema has no Chapter table and no AID index.
        if (!run(d,
                 "CREATE TABLE DBVersion (ID INTEGER PRIMARY KEY AUTOINCREMENT, Version NUMERIC, Time TEXT, "
                 "BatchID INTEGER)") ||
            !run(d, "CREATE TABLE Test_Delete (AID INTEGER)") ||
            !run(d,
                 "CREATE TABLE Test (AID INTEGER, GUID TEXT, Type TEXT, ID INTEGER, BatchID INTEGER, "
                 "TestContent TEXT)") ||
            !run(d, "CREATE TABLE OtherContent (ID INTEGER, Type TEXT, TID INTEGER, KeyWord TEXT, Content TEXT)"))
            return false;
        for (const auto& v : patch.versions)
            if (!run(d, "INSERT INTO DBVersion (Version, Time, BatchID) VALUES (?, ?, ?)", {v.version, v.time, v.batchId}))
                return false;
        // AIDs are written as given, one row each, duplicates included.
        for (auto aid : patch.deleteAids)
            if (!run(d, "INSERT INTO Test_Delete (AID) VALUES (?)", {aid})) return false;
        for (const auto& q : patch.questions)
            if (!run(d, "INSERT INTO Test (AID, GUID, Type, ID, BatchID, TestContent) VALUES (?, ?, ?, ?, ?, ?)",
                     {q.aid, q.guid, q.type, q.id, q.batchId, q.content}))
                return false;
        return insertOtherContent(d, patch.otherContent);
    });
}

}  // namespace bankmaker
