#pragma once
// The announcements a reply's "Body" holds: the elements that are lists of exactly three texts
// (title, text, time), in order; anything else is skipped. The one reader of the overlay and the
// list.
#include "platform/os/Value.h"

os::Value announcements(const os::Value& body);
