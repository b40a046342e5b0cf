#pragma once
// Questions of the bank by id, deciphered and parsed.
#include <string_view>
#include <vector>

#include "core/store/BaseDAO.h"
#include "platform/os/Value.h"

class TestDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    // The parsed question objects (shapes in QuestionObjects.h) of the rows whose AID is in the
    // comma list testIds, in the order the bank returns them; each id is read once. A row that
    // does not decipher or parse is left out alone. Empty without a bank, a key, or a valid list
    // (one token that is not an integer spoils the list). type is not used.
    std::vector<os::Value> getTestListWithType(std::string_view type, std::string_view testIds) const;
};
