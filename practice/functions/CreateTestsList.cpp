/*
 * Turns a Questions record into a three-text list row. The answer is spelled out as the texts of
 * the options it names, and picture tokens are shown as [图]. The paging helpers count pages of
 * kPageSize, read the jump dialog's number and map a page to an index range.
 */
#include "practice/functions/CreateTestsList.h"

#include <limits>
#include <string_view>

#include "practice/text/PageText.h"

using os::Value;

std::string CreateTestsList::analysisAnswerText(const std::string& name, const std::vector<Item>& items) {
    // The first option with a matching Name wins; options without a Name are skipped, and a match
    // without Text gives an empty string.
    for (const auto& item : items)
        if (item.Name && *item.Name == name) return item.Text.value_or("");
    return "";
}

namespace {

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string_view> characters(const std::string& text) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
        // 11110xxx four. A stray continuation byte or any other invalid byte counts as one.
        size_t n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 1;
        // A sequence cut off at the end keeps only the bytes that are present.
        n = std::min(n, text.size() - i);
        out.emplace_back(text.data() + i, n);
        i += n;
    }
    return out;
}

std::string answerText(const Questions& q) {
    const std::string answer = q.Answer.value_or("");
    auto chars = characters(answer);
    // A one-character answer gives that option's text, or an empty string when there are no
    // options.
    if (chars.size() == 1) return q.ChoiceItems ? CreateTestsList::analysisAnswerText(answer, *q.ChoiceItems) : std::string();
    if (!q.ChoiceItems || q.ChoiceItems->empty()) return answer;
    std::string out;
    // Each character names an option, so Answer "AC" gives the text of A + 。 + the text of C + 。.
    // An empty answer gives an empty text.
    for (auto c : chars) out += CreateTestsList::analysisAnswerText(std::string(c), *q.ChoiceItems) + "。";
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string CreateTestsList::changeString(const std::string& s) {
    std::string out;
    size_t from = 0;
    for (const auto& token : pagetext::pictureTokens(s)) {
        // Tokens are taken in order, each with begin and end offsets into s.
        out.append(s, from, token.begin - from);
        out += "[图]";
        from = token.end;
    }
    out.append(s, from);
    return out;
}

Value CreateTestsList::analysisListItem(const Questions& q) {
    std::string title = q.FrontTitle.value_or("") + q.MainTitle.value_or("");
    return Value::object(
        {{"AID", q.AllTestID.value_or("")}, {"Title", changeString(title)}, {"AnswerText", changeString(answerText(q))}});
}

namespace paging {

// Rounds up without adding first: the count comes from the server and may be the largest number.
std::int64_t pageCount(std::int64_t items) { return items <= 0 ? 1 : items / kPageSize + (items % kPageSize != 0); }

std::int64_t jumpEntry(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t n = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int d = text[i] - '0';
        // Saturates at the largest int64 instead of overflowing, so a negative entry bottoms out
        // at that value's negation.
        n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
    }
    return negative ? -n : n;
}

std::pair<size_t, size_t> pageRange(size_t items, std::int64_t page) {
    if (page < 1) return {0, 0};
    // For example, page 3 of 45 items gives [40, 45), and a page past the end gives the empty
    // range at items.
    size_t first = static_cast<size_t>(page - 1) * kPageSize;
    if (first >= items) return {items, items};
    return {first, std::min(items, first + kPageSize)};
}

}  // namespace paging
