#pragma once
// Browsers load single font files only; the CJK font the views are measured in comes as a
// collection (.ttc). The face the measurement used is cut out as a font file of its own, every
// table copied unchanged at an aligned offset.
#include <optional>
#include <string>
#include <string_view>

namespace web {

// The face of a collection as a .ttf; nothing when the bytes are not a well-formed collection or
// have no such face.
std::optional<std::string> fontFaceFromCollection(std::string_view collection, int faceIndex);

}  // namespace web
