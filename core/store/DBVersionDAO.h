#pragma once
// Version rows of patches and the bank's batch: appending a patch's version rows to the working
// copy, reading the highest batch of the bank or of any file, and raising the bank's batch.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/BaseDAO.h"
#include "platform/os/Value.h"

// One version row as read, every field the column's text (nothing for NULL).
struct DBVersion {
    std::optional<std::string> ID, Version, Time, BatchID;
};

class DBVersionDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    std::string dbUpdateName;     // last path component of the patch of the last upgradeDB
    bool operateSuccess = false;  // result of the last operation

    // Appends every version row of the patch to the chosen subject's working copy, in one
    // transaction. False when the patch has none or a statement fails (then nothing is appended).
    bool upgradeDB(const std::string& patchPath);
    bool upgradeDB(const std::string& patchPath, const std::string& destinationDBPath);

    // The version rows of a patch; nothing when it cannot be opened or read.
    std::optional<std::vector<DBVersion>> getTestDBVersion(const std::string& patchPath);
    bool insertDBVersion(const std::vector<DBVersion>& rows, const std::string& destinationDBPath);

    // The bank's highest batch, 0 without a bank. First adds the BatchID column (1 in every row)
    // to a bank that lacks it.
    std::int32_t getMaxBatchID();
    // The highest BatchID of that file's DBVersion; 0 when there is none or no file.
    std::int32_t getMaxBatchID(const std::string& path);

    // Raises the bank's batch to stepInfo["updateItem"]["max_batchid"] when that is higher.
    void updateMaxBatchid(const os::Value& stepInfo);
    // Gives every version row of the bank the batch n. False only when the statement fails.
    bool updateDBVersion(std::int32_t n);

    // The same three on the bank at bankPath instead of the chosen subject's.
    std::int32_t getBankMaxBatchID(const std::string& bankPath);
    void updateMaxBatchid(const os::Value& stepInfo, const std::string& bankPath);
    bool updateDBVersion(std::int32_t n, const std::string& bankPath);
};
