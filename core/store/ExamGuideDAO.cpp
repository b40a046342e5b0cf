/*
 * Fetches exam guide documents through firstDocument: the list by fixed Type and KeyWord, a page
 * by KeyWord alone.
 */
#include "core/store/ExamGuideDAO.h"

os::Value ExamGuideDAO::getExamGuideList() const {
    return firstDocument("select * from othercontent where Type= ? and KeyWord= ?", {"TestInfo", "TestInfoList"});
}

os::Value ExamGuideDAO::getExamGuideContent(const std::string& title) const {
    return firstDocument("select * from othercontent where KeyWord = ?", {title});
}
