#pragma once
// The exam guide stored in the bank: its list and its pages, found by title.
#include <string>

#include "core/store/BaseDAO.h"
#include "platform/os/Value.h"

class ExamGuideDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    // The guide list document; nothing (None) without a bank, a row, or text that parses.
    os::Value getExamGuideList() const;
    // The guide page whose KeyWord equals title; nothing likewise.
    os::Value getExamGuideContent(const std::string& title) const;
};
