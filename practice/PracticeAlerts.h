#pragma once
// The alerts the practice screens share.
#include <string>

#include "platform/os/Value.h"

namespace practicealerts {

// A plain alert with one button.
void show(const std::string& title, const std::string& message, const std::string& button = "确定");
// The localized text of key.
std::string text(const std::string& key);
// A reply's "Message", or the localized "nodataMessage" when it has none (an empty alert says nothing).
std::string messageOr(const os::Value& reply, const std::string& key = "nodataMessage");
// Whether the application delegate sees a network; otherwise its network alert is shown.
bool reachableOrAlert();

}  // namespace practicealerts
