#pragma once
// The lecture handouts of the bank's Chapter table.
#include <optional>
#include <string>
#include <vector>

#include "core/store/BaseDAO.h"

// One handout row; NULL columns read as nothing.
struct TeachHandout {
    std::optional<std::string> CptID;
    std::optional<std::string> chapter;   // chapter name
    std::optional<std::string> avifile;   // video reference
    std::optional<std::string> techFile;  // handout HTML
};

class TeachHandoutDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    // One per Chapter row with a non-empty Teachfile, in table order; empty without a bank.
    std::vector<TeachHandout> getTeachHandoutList() const;
};
