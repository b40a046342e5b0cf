#pragma once
// The chapter tree stored in the bank.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/BaseDAO.h"
#include "platform/os/Value.h"

// One node of the chapter tree.
struct ChapterTreeNode {
    std::optional<std::string> ID;  // chapter id, in text form
    std::optional<std::string> Name;
    std::int64_t Total = 0;               // number of questions
    std::vector<ChapterTreeNode> Childs;  // empty at a leaf (stored absent, empty or null)

    bool isLeaf() const { return Childs.empty(); }
    static ChapterTreeNode fromValue(const os::Value& v);
    // The nodes of a list (the document's "Body"); empty for anything else.
    static std::vector<ChapterTreeNode> listFromValue(const os::Value& v);
};

class ChapterDAO : public BaseDAO {
public:
    using BaseDAO::BaseDAO;

    // The stored chapter document, a reply-shaped object whose "Body" is the list of top-level
    // nodes; nothing (None) without a bank, a row, or text that parses.
    os::Value getChapterList() const;
};
