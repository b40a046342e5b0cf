#pragma once
// Turning one page of note items into notes with their reply threads. The screens call
// getNoteArr; the other two are its steps.
//
// userID is the signed-in user's "ID" (nothing when nobody is signed in): the items it wrote,
// and those with "UID" 0, are the user's own. Notes whose question is not in the chosen subject's
// local bank are left out; the bank is read once per call, for all the page's questions.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os/Value.h"
#include "records/notes/Note.h"

class NoteBuilder {
public:
    // items: a reply's "Body" (anything else gives no notes); indexPage: its page, from 1.
    static std::vector<Note> getNoteArr(const os::Value& items, int indexPage, std::optional<std::int64_t> userID);
    static std::vector<Note> setNoteArr(const std::vector<NoteItem>& noteItems, const std::vector<NoteItem>& replyItems,
                                        const std::vector<NoteItem>& dataArray, int indexPage,
                                        std::optional<std::int64_t> userID);
    static std::vector<Reply> setReplyArr(const std::vector<NoteItem>& replyItems, const std::vector<NoteItem>& dataArray,
                                          int indexPage, std::optional<std::int64_t> userID);

    // "我" for the user's own items, else the item's "UserName".
    static std::optional<std::string> authorName(const NoteItem& item, std::optional<std::int64_t> userID);
};
