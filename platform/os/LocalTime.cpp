/*
 * Formats the current local time with strftime; text longer than 63 characters comes back empty,
 * because strftime then returns zero.
 */
#include "platform/os/LocalTime.h"

#include <ctime>

namespace os {

std::string localTimeText(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

}  // namespace os
