#pragma once
// An independent reader of question banks, written from the app's read rules (not from the
// maker's code), so that a maker fault cannot hide behind a matching reader fault.
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Crypto.h"
#include "platform/os/Database.h"
#include "platform/os/Value.h"
#include "qbank_config.h"

namespace banktest {

inline std::string cutAtNul(std::string s) { return s.substr(0, s.find('\0')); }

// Base64, then DES-ECB without padding; the NUL padding stays.
inline std::optional<std::string> decipher(const std::string& text, const std::string& key) {
    auto bytes = os::Crypto::base64Decode(text);
    if (!bytes) return std::nullopt;
    return os::Crypto::desDecrypt(*bytes, key);
}

// The content key from the first version row: Version 3 drops five characters of Time and uses
// the V3 record key.
inline std::optional<std::string> contentKey(os::Database& db) {
    auto rows = db.query("select * from DBVersion limit 1");
    if (!rows || rows->empty()) return std::nullopt;
    auto time = rows->front().text("time");
    if (!time) return std::nullopt;
    std::string t = *time;
    std::string recordKey = QBANK_VERSION_RECORD_KEY;
    if (rows->front().integer("version") == 3) {
        if (t.size() < 5) return std::nullopt;
        t = t.substr(5);
        recordKey = QBANK_VERSION_RECORD_KEY_V3;
    }
    auto plain = decipher(t, recordKey);
    if (!plain) return std::nullopt;
    return cutAtNul(*plain);
}

// A row's question: with PID set, first without a five-character prefix, then whole.
inline std::optional<os::Value> question(const os::Database::Row& row, const std::string& key) {
    std::string c = row.string("TestContent");
    std::optional<std::string> plain;
    if (!row.isNull("PID") && c.size() >= 5) plain = decipher(c.substr(5), key);
    if (!plain) plain = decipher(c, key);
    if (!plain) return std::nullopt;
    return os::Value::parseJson(cutAtNul(*plain));
}

}  // namespace banktest
