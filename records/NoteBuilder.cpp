#include "records/NoteBuilder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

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
        std::string rest = item.UserNoteContent ? item.UserNoteContent->substr(std::min(kReplyMarker.size(), item.UserNoteContent->size())) : "";
        auto bar = rest.find('|');
        std::string answered = rest.substr(0, bar);
        if (bar != std::string::npos) r.replyStr = rest.substr(bar + 1);
        r.replyID = os::Value(answered).intValue();
        out.push_back(std::move(r));
    }
    // The thread's root: follow the answered ids through the replies of the list. A chain that
    // comes back to an id it has reached (a reply naming itself, replies naming each other) ends
    // at the last id reached before the repeat.
    std::map<std::int64_t, std::int64_t> answers;  // reply id -> the id it answers, first one listed
    for (const auto& r : out) answers.emplace(r.RID, r.replyID);
    for (auto& r : out) {
        std::int64_t at = r.replyID;
        std::set<std::int64_t> reached{at};
        for (auto it = answers.find(at); it != answers.end(); it = answers.find(at)) {
            if (!reached.insert(it->second).second) break;
            at = it->second;
        }
        r.belongID = at;
    }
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
        // The replies that can touch this note's thread, in page order: those answering it, those
        // whose thread it roots, and those sharing an id with a direct reply.
        std::set<std::int64_t> directIds;
        for (const auto& r : replies)
            if (r.replyID == n.NID) directIds.insert(r.RID);
        std::vector<const Reply*> pending;  // in page order; taken out as they join the thread
        for (const auto& r : replies)
            if (r.replyID == n.NID || r.belongID == n.NID || directIds.count(r.RID)) pending.push_back(&r);
        // Direct replies, the last listed first; after each, the deeper replies of the thread still
        // waiting, in page order.
        for (auto d = replies.rbegin(); d != replies.rend(); ++d) {
            if (d->replyID != n.NID) continue;
            auto same = std::find_if(pending.begin(), pending.end(), [&](const Reply* p) { return p->RID == d->RID; });
            if (same != pending.end()) pending.erase(same);
            Reply direct = *d;
            direct.replyName = std::string();
            n.replyArray.push_back(std::move(direct));
            for (auto p = pending.begin(); p != pending.end();) {
                if ((*p)->belongID == n.NID && (*p)->belongID != (*p)->replyID) {
                    n.replyArray.push_back(**p);
                    p = pending.erase(p);
                } else {
                    ++p;
                }
            }
        }
        out.push_back(std::move(n));
    }
    return out;
}
