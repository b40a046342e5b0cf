#pragma once
// Browsers load single font files only; the CJK font the views are measured in comes as a
// collection (.ttc). The face the measurement used is cut out as a font file of its own, every
// table copied unchanged at an aligned offset. And the page learns that face with its own HTML.
#include <optional>
#include <string>
#include <string_view>

namespace web {

// The face of a collection as a .ttf; nothing when the bytes are not a well-formed collection or
// have no such face.
std::optional<std::string> fontFaceFromCollection(std::string_view collection, int faceIndex);

// The page's HTML with the face its texts are drawn in named on its `<meta name="qbank-text-face">`
// (as data-file, the name served below /fonts/, and data-local, the installed face's name, where
// the machine has that very face): the page starts that face before the first tree comes, asking
// for the file only when the browser does not find the installed face. HTML without the element
// comes back as it was.
std::string withTextFace(std::string html, std::string_view file, std::string_view localName);

}  // namespace web
