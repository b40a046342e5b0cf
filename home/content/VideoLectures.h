#pragma once
// What the two lecture lists share: their bundle resources ("videoFree", "videoContent": JSON
// lists without a file extension), the entries they can show, the subject filter and playing a
// video in the landscape player.
#include <optional>
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/ViewController.h"

namespace VideoLectures {

// The resource's list, its unusable entries left out (an object needs a text "Title" and either a
// list "Childs", a group, or a text "Download", a video; a group's entries are checked alike). A
// missing or unreadable resource, or one that is no list, gives an empty list.
os::Value readList(const std::string& resource);

bool isGroup(const os::Value& entry);

// The "EName" of the session's "appInfo", nothing without one.
std::optional<std::string> subjectEName();
// An entry without "AppEName" passes; one with it only when it equals ename (with no ename, never).
bool passesSubject(const os::Value& entry, const std::optional<std::string>& ename);
// The entries of list that pass.
os::Value filtered(const os::Value& list, const std::optional<std::string>& ename);

// Plays a video's address in a new landscape player presented by opener. An address without a
// scheme lies below the maker's site.
void playMovie(ui::ViewController& opener, const std::string& address);

}  // namespace VideoLectures
