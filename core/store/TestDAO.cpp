/*
 * Reads bank questions by AID and turns each TestContent into a parsed JSON object.
 * getTestListWithType parses the id list, derives the content key once, and queries in chunks
 * sized to the parameter limit. For each row it passes TestContent, and whether PID is non-NULL,
 * to questionOf. questionOf deciphers into a per-thread buffer and parses the text up to the first
 * NUL.
 */
#include "core/store/TestDAO.h"

#include <algorithm>

#include "core/store/DESEncrypt.h"
#include "platform/os/Log.h"

std::optional<os::Value> TestDAO::questionOf(std::string_view testContent, bool pidSet, std::string_view key) {
    // One buffer per thread for the deciphered bytes: readers decipher many rows in a row.
    thread_local std::string plain;
    bool opened = false;
    if (pidSet)
        if (auto rest = bankdao::dropCharacters(testContent, 5)) opened = DESEncrypt::decypteInto(*rest, key, plain);
    // When the five-character drop yields nothing or fails to decipher, opened stays false and the
    // whole text is tried.
    if (!opened && !DESEncrypt::decypteInto(testContent, key, plain)) return std::nullopt;
    std::string_view text(plain);
    // With no NUL, find gives npos and substr keeps the whole text.
    return os::Value::parseJson(text.substr(0, text.find('\0')));
}

std::vector<os::Value> TestDAO::getTestListWithType(std::string_view, std::string_view testIds) const {
    std::vector<os::Value> list;
    auto ids = bankdao::parseIdList(testIds);
    if (!ids) return list;
    auto db = openBank();
    if (!db) return list;
    // The key depends only on the bank: derived once per call.
    auto key = contentKey(*db);
    if (!key) return list;

    // Chunked like the deletion: 2500 ids with a limit of 999 run as three queries. The limit is
    // clamped to at least 1 so the loop always advances.
    const size_t limit = static_cast<size_t>(std::max(1, db->parameterLimit()));
    for (size_t from = 0; from < ids->size(); from += limit) {
        size_t count = std::min(limit, ids->size() - from);
        os::Database::Params params;
        params.reserve(count);
        for (size_t i = from; i < from + count; ++i) params.emplace_back(static_cast<long long>((*ids)[i]));
        // The rows are read where SQLite holds them: only their texts are deciphered.
        std::optional<size_t> contentColumn, pidColumn;
        bool ok = db->eachInPlace(bankdao::placeholders("select * from Test where AID in (", count, ")"), params,
                                  [&](const os::DatabaseRowView& row) {
                                      // Column positions are looked up once per chunk, on its
                                      // first row. A missing column maps to columnCount, an index
                                      // past the last column.
                                      if (!contentColumn) {
                                          contentColumn = row.indexOf("TestContent").value_or(row.columnCount());
                                          pidColumn = row.indexOf("PID").value_or(row.columnCount());
                                      }
                                      if (auto content = row.text(*contentColumn))
                                          if (auto object = questionOf(*content, row.text(*pidColumn).has_value(), *key))
                                              list.push_back(std::move(*object));
                                      return true;
                                  });
        // A failed chunk drops the questions gathered from earlier chunks, and the call returns an
        // empty list.
        if (!ok) {
            os::log::error("bank: " + db->lastError());
            return {};
        }
    }
    return list;
}
