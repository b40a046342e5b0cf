#pragma once
// The current local time as text.
#include <string>

namespace os {

// Now, in the local time zone, written by strftime's format ("%Y%m%d" gives "20140131").
std::string localTimeText(const char* format);

}  // namespace os
