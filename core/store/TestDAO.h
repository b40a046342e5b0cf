#pragma once
// Questions of the bank by id, deciphered and parsed.
#include <optional>
#include <string>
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

    // One row's question: its TestContent deciphered under the bank's content key (with PID set,
    // first without the five characters a patch may put in front, then whole), cut at the first
    // NUL and parsed. Nothing when neither attempt deciphers or the text does not parse.
    static std::optional<os::Value> questionOf(std::string_view testContent, bool pidSet, std::string_view key);
};
