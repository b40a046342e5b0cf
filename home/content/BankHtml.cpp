/*
 * Copies the text one character at a time and skips the second apostrophe of each doubled pair. So
 * "''''" gives "''", and "'''" also gives "''", because the third apostrophe has no partner.
 */
#include "home/content/BankHtml.h"

std::string unescapeBankHtml(std::string html) {
    std::string out;
    out.reserve(html.size());
    for (size_t i = 0; i < html.size(); ++i) {
        out += html[i];
        if (html[i] == '\'' && i + 1 < html.size() && html[i + 1] == '\'') ++i;
    }
    return out;
}
