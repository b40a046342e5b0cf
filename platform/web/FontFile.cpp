#include "platform/web/FontFile.h"

#include <cstdint>
#include <vector>

namespace web {

namespace {

std::uint32_t be32(std::string_view s, size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
std::uint16_t be16(std::string_view s, size_t at) {
    return static_cast<std::uint16_t>((std::uint8_t(s[at]) << 8) | std::uint8_t(s[at + 1]));
}
void put32(std::string& s, size_t at, std::uint32_t v) {
    s[at] = char(v >> 24);
    s[at + 1] = char(v >> 16);
    s[at + 2] = char(v >> 8);
    s[at + 3] = char(v);
}

std::uint32_t checksum(std::string_view s) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= s.size(); i += 4) sum += be32(s, i);
    return sum;
}

}  // namespace

std::optional<std::string> fontFaceFromCollection(std::string_view c, int faceIndex) {
    if (c.size() < 16 || c.substr(0, 4) != "ttcf" || faceIndex < 0) return std::nullopt;
    std::uint32_t faces = be32(c, 8);
    if (static_cast<std::uint32_t>(faceIndex) >= faces || 12 + 4 * size_t(faces) > c.size()) return std::nullopt;
    size_t face = be32(c, 12 + 4 * size_t(faceIndex));
    if (face + 12 > c.size()) return std::nullopt;
    std::uint16_t tables = be16(c, face + 4);
    if (tables == 0 || face + 12 + 16 * size_t(tables) > c.size()) return std::nullopt;

    struct Table {
        std::string_view tag;
        std::uint32_t sum;
        std::string_view data;
    };
    std::vector<Table> list;
    for (size_t i = 0; i < tables; ++i) {
        size_t rec = face + 12 + 16 * i;
        size_t off = be32(c, rec + 8), len = be32(c, rec + 12);
        if (off > c.size() || len > c.size() - off) return std::nullopt;
        list.push_back({c.substr(rec, 4), be32(c, rec + 4), c.substr(off, len)});
    }

    std::string out(c.substr(face, 12));
    size_t dataStart = 12 + 16 * size_t(tables);
    out.resize(dataStart, '\0');
    size_t headAt = std::string::npos;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t rec = 12 + 16 * i;
        out.replace(rec, 4, list[i].tag);
        put32(out, rec + 4, list[i].sum);
        put32(out, rec + 8, static_cast<std::uint32_t>(out.size()));
        put32(out, rec + 12, static_cast<std::uint32_t>(list[i].data.size()));
        if (list[i].tag == "head") headAt = out.size();
        out += list[i].data;
        out.resize((out.size() + 3) & ~size_t(3), '\0');
    }
    // The whole file's checksum lives in the head table.
    if (headAt != std::string::npos && headAt + 12 <= out.size()) {
        put32(out, headAt + 8, 0);
        put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
    }
    return out;
}

}  // namespace web
