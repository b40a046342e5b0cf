#pragma once
// The auxiliary contents (chapter tree, exam guide) of a patch, which replace all of the
// working copy's.
#include <optional>
#include <string>
#include <vector>

#include "core/store/BaseDAO.h"

// One OtherContent row as read, every field the column's text (nothing for NULL).
struct OtherContent {
    std::optional<std::string> ID, Type, TID, KeyWord, Content;
};

class OtherContentDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    std::string dbUpdateName;
    bool operateSuccess = false;

    // Deletes every OtherContent row of the chosen subject's working copy, then inserts the
    // patch's, in two transactions. False when either fails (a failed insertion leaves the
    // working copy without auxiliary rows; the patch then fails as a whole).
    bool upgradeDB(const std::string& patchPath);
    bool upgradeDB(const std::string& patchPath, const std::string& destinationDBPath);

    bool deleteOtherContent(const std::string& destinationDBPath);
    // Inserts the patch's rows in one transaction.
    bool insertOtherContent(const std::string& patchPath, const std::string& destinationDBPath);
    // The same with rows already read, one statement each.
    bool insertOtherContent(const std::vector<OtherContent>& rows, const std::string& destinationDBPath);
    // The patch's rows; nothing when it cannot be opened or read.
    std::optional<std::vector<OtherContent>> getTestOtherContent(const std::string& patchPath);
};
