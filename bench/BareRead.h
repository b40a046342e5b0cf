#pragma once
// The bare baseline of the bank's reads, for the benchmarks: a sqlite3 statement over the ids,
// nettle Base64 and DES with the key derived from the version record, nlohmann JSON parse of the
// rows; no classes of ours.
#include <nettle/base64.h>
#include <nettle/des.h>
#include <sqlite3.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qbank_config.h"

namespace bench {

inline std::string base64Decode(const std::string& in) {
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

inline std::string desDecrypt(const std::string& in, const std::string& key) {
    if (in.empty() || in.size() % 8) return {};
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
    std::string out(in.size(), '\0');
    des_decrypt(&ctx, in.size(), reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(in.data()));
    return out.substr(0, out.find('\0'));
}

// The bank's content key, from its version record.
inline std::string contentKey(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string key;
    sqlite3_prepare_v2(db, "select Version, Time from DBVersion limit 1", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
        std::string time = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        bool v3 = sqlite3_column_int(st, 0) == 3;
        key = desDecrypt(base64Decode(v3 ? time.substr(5) : time), v3 ? QBANK_VERSION_RECORD_KEY_V3 : QBANK_VERSION_RECORD_KEY);
    }
    sqlite3_finalize(st);
    return key;
}

// "select <columns> from Test where AID in (...)" with the ids bound.
inline sqlite3_stmt* selectIds(sqlite3* db, const char* columns, const std::vector<std::int64_t>& ids) {
    std::string sql = std::string("select ") + columns + " from Test where AID in (";
    for (size_t i = 0; i < ids.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) sqlite3_bind_int64(st, static_cast<int>(i + 1), ids[i]);
    return st;
}

// Opens the bank, derives the key, reads and parses the rows of the ids, closes the bank.
inline size_t bareRead(const std::string& path, const std::vector<std::int64_t>& ids) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    std::string key = contentKey(db);

    sqlite3_stmt* st = selectIds(db, "*", ids);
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

}  // namespace bench
