#pragma once
// Input checks of the account screens; the whole text must match.
#include <cstddef>
#include <string_view>

class QBValidateHelper {
public:
    // 11 digits with one of the mainland mobile prefixes.
    static bool isMobileNumber(std::string_view text);
    // An address of at most kMaxEmailLength characters.
    static constexpr size_t kMaxEmailLength = 254;
    static bool isValidateEmail(std::string_view text);
    // 2 to 20 characters, each a Chinese character (U+4E00 to U+9FA5), a Latin letter or a digit.
    static bool isValidateChar(std::string_view text);
};
