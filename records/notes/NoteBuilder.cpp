#include "records/notes/NoteBuilder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/store/TestDAO.h"

namespace {

constexpr std::string_view kReplyMarker = "ReplyID:";

bool startsWithFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The ids of the questions of the list that the local bank holds: one read for all of them.
std::set<std::int64_t> questionsInBank(const std::vector<NoteItem>& notes) {
    std::set<std::int64_t> wanted;
    for (const auto& n : notes) wanted.insert(n.AllTestID);
    std::set<std::int64_t> found;
    if (wanted.empty()) return found;
    std::string ids;
    for (auto id : wanted) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    for (const auto& q : TestDAO().getTestListWithType("ATEST", ids)) found.insert(q["AID"].intValue());
    return found;
}

}  // namespace

NoteItem NoteItem::from(const os::Value& item) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        const os::Value& v = item[key];
        if (v.isString()) return v.str();
        if (v.isNumber()) return v.stringValue();
        return std::nullopt;
    };
    NoteItem n;
    n.UID = item["UID"].intValue();
    n.UserName = text("UserName");
    n.UserNoteContent = text("UserNoteContent");
    n.NoteTime = text("NoteTime");
    n.ID = item["ID"].intValue();
    n.AllTestID = item["AllTestID"].intValue();
    n.Caption = text("Caption");
    return n;
}

bool NoteItem::isReply() const { return UserNoteContent && startsWithFolded(*UserNoteContent, kReplyMarker); }

std::optional<std::string> NoteBuilder::authorName(const NoteItem& item, std::optional<std::int64_t> userID) {
    if (item.UID == 0 || (userID && item.UID == *userID)) return std::string("我");
    return item.UserName;
}

std::vector<Note> NoteBuilder::getNoteArr(const os::Value& items, int indexPage, std::optional<std::int64_t> userID) {
    std::vector<NoteItem> all, notes, replies;
    if (items.isArray()) {
        all.reserve(items.size());
        for (const auto& v : items.items()) all.push_back(NoteItem::from(v));
    }
    for (const auto& item : all) (item.isReply() ? replies : notes).push_back(item);
    return setNoteArr(notes, replies, all, indexPage, userID);
}

std::vector<Reply> NoteBuilder::setReplyArr(const std::vector<NoteItem>& replyItems, const std::vector<NoteItem>& dataArray,
                                            int indexPage, std::optional<std::int64_t> userID) {
    std::vector<Reply> out;
    out.reserve(replyItems.size());
    for (const auto& item : replyItems) {
        Reply r;
        r.userID = item.UID;
        r.userName = authorName(item, userID);
        r.indexPage = indexPage;
        r.replyTime = item.NoteTime;
        r.RID = item.ID;
        std::string rest = item.UserNoteContent
                               ? item.UserNoteContent->substr(std::min(kReplyMarker.size(), item.UserNoteContent->size()))
                               : "";
        auto bar = rest.find('|');
        std::string answered = rest.substr(0, bar);
        if (bar != std::string::npos) r.replyStr = rest.substr(bar + 1);
        r.replyID = os::Value(answered).intValue();
        out.push_back(std::move(r));
    }
    // The thread's root: follow the answered ids through the replies of the list. A chain that
    // comes back to an id it has reached (a reply naming itself, replies naming each other) ends
    // at the last id reached before the repeat. Each id is walked once: the page is the server's
    // to size, and a chain walked again from every reply grows with its square.
    std::unordered_map<std::int64_t, std::int64_t> answers;  // reply id -> the id it answers, first one listed
    answers.reserve(out.size());
    for (const auto& r : out) answers.emplace(r.RID, r.replyID);
    std::unordered_map<std::int64_t, std::int64_t> rootOf;  // a walk from this id ends there
    auto root = [&](std::int64_t start) {
        if (auto known = rootOf.find(start); known != rootOf.end()) return known->second;
        std::vector<std::int64_t> path;
        std::unordered_map<std::int64_t, size_t> onPath;
        std::int64_t at = start, end = start;
        for (;;) {
            if (auto known = rootOf.find(at); known != rootOf.end()) {
                end = known->second;
                break;
            }
            if (auto repeat = onPath.find(at); repeat != onPath.end()) {
                // A cycle: a walk from one of its ids ends at the id before it on the cycle;
                // one from the ids leading to it ends where the walk from its entry does.
                size_t entry = repeat->second;
                for (size_t i = entry; i < path.size(); ++i) rootOf[path[i]] = path[i == entry ? path.size() - 1 : i - 1];
                end = path.back();
                path.resize(entry);
                break;
            }
            onPath.emplace(at, path.size());
            path.push_back(at);
            auto next = answers.find(at);
            if (next == answers.end()) {
                end = at;
                break;
            }
            at = next->second;
        }
        for (auto id : path) rootOf[id] = end;
        return rootOf[start];
    };
    for (auto& r : out) r.belongID = root(r.replyID);
    // The answered item's author: the last item of the page with that id.
    std::map<std::int64_t, const NoteItem*> byId;
    for (const auto& item : dataArray) byId[item.ID] = &item;
    for (auto& r : out)
        if (auto it = byId.find(r.replyID); it != byId.end()) r.replyName = authorName(*it->second, userID);
    return out;
}

std::vector<Note> NoteBuilder::setNoteArr(const std::vector<NoteItem>& noteItems, const std::vector<NoteItem>& replyItems,
                                          const std::vector<NoteItem>& dataArray, int indexPage,
                                          std::optional<std::int64_t> userID) {
    std::vector<Note> out;
    if (noteItems.empty()) return out;
    const std::vector<Reply> replies = setReplyArr(replyItems, dataArray, indexPage, userID);
    const std::set<std::int64_t> inBank = questionsInBank(noteItems);
    // The replies by the note they answer and by the note rooting their thread, in page order, so
    // that each note reads only its own thread.
    std::unordered_map<std::int64_t, std::vector<size_t>> directTo, deeperIn;
    std::unordered_map<std::int64_t, size_t> firstWithId;
    for (size_t i = 0; i < replies.size(); ++i) {
        const Reply& r = replies[i];
        directTo[r.replyID].push_back(i);
        if (r.belongID != r.replyID) deeperIn[r.belongID].push_back(i);
        firstWithId.emplace(r.RID, i);
    }
    for (const auto& item : noteItems) {
        if (!inBank.count(item.AllTestID)) continue;
        Note n;
        n.userID = item.UID;
        n.userName = authorName(item, userID);
        n.noteStr = item.UserNoteContent;
        n.noteTime = item.NoteTime;
        n.NID = item.ID;
        n.AID = item.AllTestID;
        n.caption = item.Caption;
        n.indexPage = indexPage;
        // Its thread: the direct replies, the last listed first; right after that one, the deeper
        // replies of the thread in page order, but for the first reply listed under its id (that
        // one stands for it); then the other direct replies.
        auto direct = directTo.find(n.NID);
        if (direct != directTo.end()) {
            const std::vector<size_t>& ds = direct->second;
            size_t stand = firstWithId.at(replies[ds.back()].RID);
            for (auto d = ds.rbegin(); d != ds.rend(); ++d) {
                Reply r = replies[*d];
                r.replyName = std::string();
                n.replyArray.push_back(std::move(r));
                if (d != ds.rbegin()) continue;
                if (auto deep = deeperIn.find(n.NID); deep != deeperIn.end())
                    for (size_t i : deep->second)
                        if (i != stand) n.replyArray.push_back(replies[i]);
            }
        }
        out.push_back(std::move(n));
    }
    return out;
}
