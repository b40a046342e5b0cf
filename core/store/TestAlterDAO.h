#pragma once
// The question rows of a patch: the questions it deletes, then those it changes or adds, each
// step one transaction on the working copy.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/BaseDAO.h"

// One row of a patch's Test table, every field the column's text (nothing for NULL).
struct TestAlter {
    std::optional<std::string> AID, GUID, Type, ID, BatchID, TestContent;
};

class TestAlterDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    std::string dbUpdateName;
    std::int32_t pid = 0;  // the patch's batch
    bool operateSuccess = false;

    // Deletes the patch's Test_Delete questions from the working copy, then changes the rows of
    // questions it has and adds the others. A changed row takes the patch's batch as PID, an
    // added one its own BatchID. False when a read or statement fails (that step is rolled back).
    bool upgradeDB(const std::string& patchPath, const std::string& destinationDBPath);

    // The AIDs of the patch's Test_Delete, in table order; nothing when it cannot be read.
    std::optional<std::vector<std::optional<std::string>>> getDeleteList(const std::string& patchPath);
    bool deleteTest(const std::string& destinationDBPath, const std::vector<std::optional<std::string>>& deleteAIDs);
    // The patch's Test rows; nothing when it cannot be opened or read.
    std::optional<std::vector<TestAlter>> getTestAlter(const std::string& patchPath);
    bool updateTestAlter(const std::vector<TestAlter>& rows, const std::string& destinationDBPath);

private:
    // Both steps as set statements over the attached patch, when its rows allow; nothing when
    // they are to go row by row.
    std::optional<bool> moveInSQL(const std::string& patchPath, const std::string& destinationDBPath);
};
