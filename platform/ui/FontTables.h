#pragma once
// What a font file says of one of its faces: its table directory and the names it gives itself.
// Read from the file's bytes where they lie (a mapped file is touched only in those pages).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct FontTables {
    struct Table {
        std::string tag;
        std::uint32_t checksum = 0, offset = 0, length = 0;
    };
    std::uint32_t header = 0;  // where the face's own header lies (0 but in a collection)
    std::vector<Table> tables;
    std::string fullName;        // name 4, UTF-8; empty when the face has none
    std::string postscriptName;  // name 6

    // The same face: the same tables, each with the same checksum and length (where they lie in
    // the file does not matter: a collection's face and that face cut out alone are the same).
    bool sameFaceAs(const FontTables& other) const;
};

// The face of a font file (a single font, or a collection's face by its index); nothing when the
// bytes are no well-formed font with that face.
std::optional<FontTables> fontTables(std::string_view file, int faceIndex);

}  // namespace ui
