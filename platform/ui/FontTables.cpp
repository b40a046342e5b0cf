/*
 * Reads one face of a font file: its table directory and two names from its name table. A
 * collection ('ttcf') first gives the face's offset, and a single font's face lies at 0. Every
 * offset and length is checked against the byte span before be16 or be32 reads it. Malformed bytes
 * give nullopt for the face, or an empty string for a name. sameFaceAs compares two faces by their
 * sorted (tag, checksum, length) lists, so where the tables lie does not matter.
 */
#include "platform/ui/FontTables.h"

#include <algorithm>
#include <tuple>

#include "platform/os/Encoding.h"

namespace ui {

namespace {

// Neither reader checks bounds; every caller checks them first.
std::uint32_t be32(std::string_view s, size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
std::uint16_t be16(std::string_view s, size_t at) {
    return static_cast<std::uint16_t>((std::uint8_t(s[at]) << 8) | std::uint8_t(s[at + 1]));
}

// A name in UTF-16BE (the Unicode and Windows platforms); nothing when it is not well formed.
std::optional<std::string> fromUtf16(std::string_view s) {
    // An odd byte count is rejected. A surrogate pair such as D83D DE00 becomes 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600. A lone low surrogate or a NUL rejects the whole name.
    if (s.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        char32_t u = be16(s, i);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 4 > s.size()) return std::nullopt;
            char32_t low = be16(s, i + 2);
            if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return std::nullopt;
        }
        if (u == 0) return std::nullopt;
        os::appendUtf8(out, u);
    }
    return out;
}

// A name of the Macintosh platform, Roman: taken only where it is ASCII.
std::optional<std::string> fromMacRoman(std::string_view s) {
    for (char c : s)
        if (std::uint8_t(c) >= 0x80 || c == 0) return std::nullopt;
    return std::string(s);
}

// The face's names of one id, as a browser and the machine's font configuration read them: the
// Windows platform in US English first, then Windows in any language, Unicode, Macintosh Roman.
std::string nameOf(std::string_view name, std::uint16_t id) {
    // The name table holds a count at offset 2 and a storage offset at offset 4. Each 12-byte
    // record holds platform, encoding, language, name id, length and offset. Ranks run from 0 for
    // Windows US English to 3 for Macintosh Roman, and the lowest decodable rank wins.
    if (name.size() < 6) return {};
    const std::uint16_t count = be16(name, 2), storage = be16(name, 4);
    if (6 + 12 * size_t(count) > name.size() || storage > name.size()) return {};
    std::optional<std::string> best;
    int bestRank = 99;
    for (size_t i = 0; i < count; ++i) {
        const size_t rec = 6 + 12 * i;
        if (be16(name, rec + 6) != id) continue;
        const std::uint16_t platform = be16(name, rec), encoding = be16(name, rec + 2), language = be16(name, rec + 4);
        const size_t length = be16(name, rec + 8), at = size_t(storage) + be16(name, rec + 10);
        // The check is written as a subtraction so at + length cannot overflow.
        if (at > name.size() || length > name.size() - at) continue;
        int rank = 99;
        if (platform == 3 && (encoding == 1 || encoding == 10)) rank = language == 0x409 ? 0 : 1;
        else if (platform == 0) rank = 2;
        else if (platform == 1 && encoding == 0) rank = 3;
        // A record of equal rank is skipped, so the first record of the best rank is kept. A
        // record that fails to decode leaves the search open.
        if (rank >= bestRank) continue;
        auto text = rank == 3 ? fromMacRoman(name.substr(at, length)) : fromUtf16(name.substr(at, length));
        if (!text || text->empty()) continue;
        best = std::move(text);
        bestRank = rank;
    }
    return best.value_or("");
}

}  // namespace

bool FontTables::sameFaceAs(const FontTables& other) const {
    auto key = [](const FontTables& f) {
        std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> out;
        for (const auto& t : f.tables) out.emplace_back(t.tag, t.checksum, t.length);
        std::sort(out.begin(), out.end());
        return out;
    };
    // An empty face never matches, and sorting makes the order of the tables irrelevant.
    return !tables.empty() && key(*this) == key(other);
}

std::optional<FontTables> fontTables(std::string_view c, int faceIndex) {
    if (c.size() < 12 || faceIndex < 0) return std::nullopt;
    size_t face = 0;
    // In a collection header the face count lies at offset 8 and the face offsets begin at 12,
    // four bytes each.
    if (c.substr(0, 4) == "ttcf") {
        const std::uint32_t faces = be32(c, 8);
        if (static_cast<std::uint32_t>(faceIndex) >= faces || 12 + 4 * (size_t(faceIndex) + 1) > c.size()) return std::nullopt;
        face = be32(c, 12 + 4 * size_t(faceIndex));
    } else if (faceIndex != 0) {
        return std::nullopt;
    }
    if (face > c.size() || c.size() - face < 12) return std::nullopt;
    // The table count lies at offset 4 of the face. The 16-byte records that follow the 12-byte
    // header hold tag, checksum, offset and length.
    const std::uint16_t count = be16(c, face + 4);
    if (count == 0 || 16 * size_t(count) > c.size() - face - 12) return std::nullopt;

    FontTables out;
    out.header = static_cast<std::uint32_t>(face);
    for (size_t i = 0; i < count; ++i) {
        const size_t rec = face + 12 + 16 * i;
        FontTables::Table t{std::string(c.substr(rec, 4)), be32(c, rec + 4), be32(c, rec + 8), be32(c, rec + 12)};
        // A single table that lies outside the bytes rejects the whole face.
        if (t.offset > c.size() || t.length > c.size() - t.offset) return std::nullopt;
        out.tables.push_back(std::move(t));
    }
    for (const auto& t : out.tables) {
        if (t.tag != "name") continue;
        const std::string_view name = c.substr(t.offset, t.length);
        out.fullName = nameOf(name, 4);
        out.postscriptName = nameOf(name, 6);
    }
    return out;
}

}  // namespace ui
