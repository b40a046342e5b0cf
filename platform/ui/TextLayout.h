#pragma once
// Text measurement with HarfBuzz: the size of a text in a font, broken into lines
// within a width (by words, Chinese text between any two characters) and cut at a height.
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class TextAlignment { Left, Center, Right, Justified };

struct TextLine {
    std::string text;  // without the trailing blanks and line break
    double width = 0;  // in points
    bool operator==(const TextLine&) const = default;
};

struct TextLayout {
    std::vector<TextLine> lines;
    Size size;  // width and height, each rounded up to whole points
    double lineHeight = 0;
    bool truncated = false;  // lines were cut by the height or the line limit
};

class TextMeasure {
public:
    static constexpr double kUnlimited = std::numeric_limits<double>::infinity();

    // Lines of text within maxWidth, at most maxLines (0 = any) and as many whole lines as fit in
    // maxHeight. With a truncating mode the last kept line ends in "…" when text was cut.
    static TextLayout layout(const std::string& text, const Font& font, double maxWidth = kUnlimited,
                             double maxHeight = kUnlimited, int maxLines = 0, LineBreakMode mode = LineBreakMode::WordWrap);

    // The phone's sizeWithFont: one line; and constrainedToSize: wrapped and cut.
    static Size sizeWithFont(const std::string& text, const Font& font);
    static Size sizeWithFont(const std::string& text, const Font& font, Size constrained,
                             LineBreakMode mode = LineBreakMode::WordWrap);

    // Width of one line without wrapping, unrounded.
    static double lineWidth(const std::string& text, const Font& font);

    // The app's start: what it measures until its first screen is out (os::startGate) is kept
    // in file when it differs from what the last start kept there, and what the last start kept
    // is measured from there while its program, text engine and font files are unchanged; such a
    // start loads no text engine. Then the engine and the usual face load on a thread.
    static void keepStartMeasurements(const std::filesystem::path& file);
};

}  // namespace ui
