/*
 * Turns the bank's stored chapter document into a tree: getChapterList fetches the parsed
 * OtherContent row, and fromValue reads one node, recursing into Childs through listFromValue.
 */
#include "core/store/ChapterDAO.h"

#include "core/store/QuestionObjects.h"

ChapterTreeNode ChapterTreeNode::fromValue(const os::Value& v) {
    ChapterTreeNode node;
    node.ID = textFormOf(v["ID"]);
    node.Name = textFormOf(v["Name"]);
    node.Total = v["Total"].intValue();
    // A Childs that is not an array gives no children, making the node a leaf.
    node.Childs = listFromValue(v["Childs"]);
    return node;
}

std::vector<ChapterTreeNode> ChapterTreeNode::listFromValue(const os::Value& v) {
    std::vector<ChapterTreeNode> out;
    if (!v.isArray()) return out;
    out.reserve(v.size());
    for (const auto& e : v.items()) out.push_back(fromValue(e));
    return out;
}

os::Value ChapterDAO::getChapterList() const {
    return firstDocument("select * from OtherContent where Type= ? and KeyWord= ?", {"Chapter", "ChapterList"});
}
