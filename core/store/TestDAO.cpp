#include "core/store/TestDAO.h"

#include <algorithm>

#include "core/store/DESEncrypt.h"
#include "platform/os/Log.h"

std::optional<os::Value> TestDAO::questionOf(std::string_view testContent, bool pidSet, std::string_view key) {
    std::optional<std::string> plain;
    if (pidSet)
        if (auto rest = bankdao::dropCharacters(std::string(testContent), 5)) plain = DESEncrypt::decypte(*rest, key);
    if (!plain) plain = DESEncrypt::decypte(testContent, key);
    if (!plain) return std::nullopt;
    return os::Value::parseJson(bankdao::cutAtNul(std::move(*plain)));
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

    const size_t limit = static_cast<size_t>(std::max(1, db->parameterLimit()));
    for (size_t from = 0; from < ids->size(); from += limit) {
        size_t count = std::min(limit, ids->size() - from);
        os::Database::Params params;
        params.reserve(count);
        for (size_t i = from; i < from + count; ++i) params.emplace_back(static_cast<long long>((*ids)[i]));
        bool ok = db->each(bankdao::placeholders("select * from Test where AID in (", count, ")"), params,
                           [&](const os::Database::Row& row) {
                               if (auto content = row.text("TestContent"))
                                   if (auto object = questionOf(*content, !row.isNull("PID"), *key))
                                       list.push_back(std::move(*object));
                               return true;
                           });
        if (!ok) {
            os::log::error("bank: " + db->lastError());
            return {};
        }
    }
    return list;
}
