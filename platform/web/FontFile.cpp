/*
 * Turns one face of a font collection into a standalone font file. The face's 12-byte header is
 * copied, a 16-byte directory record is written for each of its tables, and each table follows,
 * padded to 4 bytes. Finally the file checksum in the head table is adjusted. withTextFace
 * rewrites a marker meta tag in HTML so that it names a font file and, optionally, a local name.
 */
#include "platform/web/FontFile.h"

#include <cstdint>

#include "platform/os/Encoding.h"
#include "platform/ui/FontTables.h"

namespace web {

namespace {

void put32(std::string& s, size_t at, std::uint32_t v) {
    s[at] = char(v >> 24);
    s[at + 1] = char(v >> 16);
    s[at + 2] = char(v >> 8);
    s[at + 3] = char(v);
}

// Adds big-endian 32-bit words modulo 2^32 and ignores any trailing bytes; out is always padded,
// so it has none.
std::uint32_t checksum(std::string_view s) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= s.size(); i += 4)
        sum += (std::uint32_t(std::uint8_t(s[i])) << 24) | (std::uint32_t(std::uint8_t(s[i + 1])) << 16) |
               (std::uint32_t(std::uint8_t(s[i + 2])) << 8) | std::uint32_t(std::uint8_t(s[i + 3]));
    return sum;
}

}  // namespace

std::optional<std::string> fontFaceFromCollection(std::string_view c, int faceIndex) {
    // A single font that is not a collection yields nothing.
    if (c.substr(0, 4) != "ttcf") return std::nullopt;
    auto face = ui::fontTables(c, faceIndex);
    if (!face) return std::nullopt;
    const auto& list = face->tables;
    const size_t tables = list.size();

    std::string out(c.substr(face->header, 12));
    // With 10 tables the directory ends at 12 + 160 = 172, and table data starts there.
    size_t dataStart = 12 + 16 * size_t(tables);
    out.resize(dataStart, '\0');
    size_t headAt = std::string::npos;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t rec = 12 + 16 * i;
        out.replace(rec, 4, list[i].tag);
        put32(out, rec + 4, list[i].checksum);
        // The offset is where this table's data will begin in the new file; the first table starts
        // at 172.
        put32(out, rec + 8, static_cast<std::uint32_t>(out.size()));
        put32(out, rec + 12, list[i].length);
        if (list[i].tag == "head") headAt = out.size();
        out += c.substr(list[i].offset, list[i].length);
        // The padding rounds the size up to a multiple of 4, for example 173 to 176.
        out.resize((out.size() + 3) & ~size_t(3), '\0');
    }
    // The whole file's checksum lives in the head table.
    if (headAt != std::string::npos && headAt + 12 <= out.size()) {
        // The field is zeroed first so that its old value is not counted. The constant minus the
        // sum then makes the whole file sum to that constant.
        put32(out, headAt + 8, 0);
        put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
    }
    return out;
}

std::string withTextFace(std::string html, std::string_view file, std::string_view localName) {
    constexpr std::string_view kElement = "<meta name=\"qbank-text-face\">";
    const size_t at = html.find(kElement);
    // With no marker or no file, the HTML is returned unchanged. Only the first marker is
    // rewritten.
    if (at == std::string::npos || file.empty()) return html;
    // Escaping keeps a quote inside a value from ending the attribute.
    std::string named = "<meta name=\"qbank-text-face\" data-file=\"" + os::escapeHtml(file) + "\"";
    if (!localName.empty()) named += " data-local=\"" + os::escapeHtml(localName) + "\"";
    named += ">";
    return html.replace(at, kElement.size(), named);
}

}  // namespace web
