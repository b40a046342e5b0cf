/*
 * Lists the Chapter rows that carry a handout file. Without a bank it gives an empty list; a
 * failed query also gives an empty list, after logging.
 */
#include "core/store/TeachHandoutDAO.h"

#include "platform/os/Log.h"

std::vector<TeachHandout> TeachHandoutDAO::getTeachHandoutList() const {
    std::vector<TeachHandout> list;
    auto db = openBank();
    if (!db) return list;
    // length(Teachfile)>0 excludes both NULL and empty Teachfile values.
    auto rows = db->query("select * FROM Chapter WHERE length(Teachfile)>0");
    if (!rows) {
        os::log::error("bank: " + db->lastError());
        return list;
    }
    for (const auto& row : *rows)
        list.push_back({row.text("CptID"), row.text("chapter"), row.text("Avifile"), row.text("Teachfile")});
    return list;
}
