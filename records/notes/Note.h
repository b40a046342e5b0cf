#pragma once
// The notes on questions as the notes screens work with them. The server answers its note lists
// with items (NoteItem); NoteBuilder turns one page of items into notes (Note), each with the
// thread of replies (Reply) answering it.
//
// An item is a reply when its text begins with "ReplyID:" (any letter case), followed by the id
// of the item answered, "|" and the reply text. An item is the user's own when its "UID" is 0 or
// the signed-in user's "ID"; its author then shows as "我".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"

// One element of a note list's "Body". Missing keys give zero ids and unset texts; numbers sent
// as decimal text are read too.
struct NoteItem {
    std::int64_t UID = 0;
    std::optional<std::string> UserName;
    std::optional<std::string> UserNoteContent;
    std::optional<std::string> NoteTime;
    std::int64_t ID = 0;
    std::int64_t AllTestID = 0;
    std::optional<std::string> Caption;

    static NoteItem from(const os::Value& item);
    // Whether the text begins with the reply marker.
    bool isReply() const;
};

struct Reply {
    std::int64_t userID = 0;
    std::optional<std::string> userName;
    std::int64_t replyID = 0;              // the item this reply answers
    std::optional<std::string> replyName;  // its author; unset when not on the page, "" for a direct reply
    std::string replyStr;                  // the text after the first "|"
    std::optional<std::string> replyTime;
    std::int64_t RID = 0;
    std::int64_t belongID = 0;  // the note at the root of the thread
    int indexPage = 0;
};

struct Note {
    std::int64_t userID = 0;
    std::optional<std::string> userName;
    std::optional<std::string> noteStr;
    std::optional<std::string> noteTime;
    std::int64_t NID = 0;
    std::int64_t AID = 0;
    std::vector<Reply> replyArray;
    int indexPage = 0;  // the page it came from, from 1
    std::optional<std::string> caption;
};
