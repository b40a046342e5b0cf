/*
 * Stores a label's text and style, marking the view changed on each set, and measures the text
 * through TextMeasure: layout uses the current frame, sizeThatFits uses a given width. describe
 * writes the text, a cached font description, the colour in effect and the laid-out lines.
 */
#include "platform/ui/Label.h"

#include <map>
#include <mutex>
#include <tuple>

#include "platform/os/Bundle.h"

namespace ui {

Label::Label() { setUserInteractionEnabled(false); }
Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
Label::Label(Rect frame, std::string text) : View(frame), text_(std::move(text)) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    // Only setText skips an unchanged value; the other setters always mark the view changed.
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}
void Label::setFont(const Font& f) {
    font_ = f;
    changed();
}
void Label::setTextColor(const Color& c) {
    textColor_ = c;
    changed();
}
void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}
void Label::setNumberOfLines(int n) {
    lines_ = n;
    changed();
}
void Label::setLineBreakMode(LineBreakMode m) {
    breakMode_ = m;
    changed();
}
void Label::setShadowColor(const Color& c) {
    shadowColor_ = c;
    changed();
}
void Label::setShadowOffset(Size s) {
    shadowOffset_ = s;
    changed();
}
void Label::setHighlighted(bool on) {
    highlighted_ = on;
    changed();
}

TextLayout Label::layout() const {
    Rect f = frame();
    // One line gets unlimited height, so the frame's height never drops it; other counts are
    // bounded by the frame's height.
    double h = lines_ == 1 ? TextMeasure::kUnlimited : f.height();
    return TextMeasure::layout(text_, font_, f.width(), h, lines_, breakMode_);
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return {0, 0};
    // The given width bounds only multi-line labels; a one-line label, or a zero width, measures
    // unbounded, and word wrap is always used, so the fitting size ignores truncation.
    double w = size.width > 0 && lines_ != 1 ? size.width : TextMeasure::kUnlimited;
    auto l = TextMeasure::layout(text_, font_, w, TextMeasure::kUnlimited, lines_, LineBreakMode::WordWrap);
    return l.size;
}

os::Value describeFont(const Font& f) {
    // A screen names a few fonts many times over: each is looked up once per resource folder.
    static std::mutex mutex;
    // Descriptions are keyed by name, size and bold and are cleared whenever the resource path
    // version changes, so fonts are looked up again in the new folder.
    static std::uint64_t version = 0;
    static std::map<std::tuple<std::string, double, bool>, os::Value> described;
    auto key = std::make_tuple(f.name(), f.size(), f.bold());
    const auto now = os::Bundle::resourcePathVersion();
    {
        std::lock_guard lock(mutex);
        if (version != now) {
            described.clear();
            version = now;
        }
        // fileInfo is read outside the lock, so two threads may build the same entry; emplace
        // keeps the first one.
        if (auto it = described.find(key); it != described.end()) return it->second;
    }
    auto info = f.fileInfo();
    auto out = os::Value::object({{"name", f.name()},
                                  {"size", f.size()},
                                  {"bold", f.bold()},
                                  {"file", info.path.filename().string()},
                                  {"family", info.family},
                                  {"syntheticBold", info.syntheticBold},
                                  {"lineHeight", f.lineHeight()},
                                  {"ascender", f.ascender()}});
    if (!info.localName.empty()) out.set("local", info.localName);
    std::lock_guard lock(mutex);
    // An entry is stored only if the version did not change while it was built and the cache holds
    // fewer than 256; past that, fonts are described afresh each time.
    if (version == now && described.size() < 256) described.emplace(std::move(key), out);
    return out;
}

os::Value describeLayout(const TextLayout& l) {
    os::Value lines = os::Value::array();
    for (auto& line : l.lines) lines.push_back(os::Value::object({{"text", line.text}, {"width", line.width}}));
    return lines;
}

void Label::describe(os::Value& out) const {
    View::describe(out);
    out.set("text", text_);
    out.set("font", describeFont(font_));
    // The highlighted colour replaces the text colour only while highlighted.
    out.set("textColor", describeColor(highlighted_ ? highlightedTextColor_ : textColor_));
    out.set("alignment", static_cast<int>(alignment_));
    out.set("numberOfLines", lines_);
    // Shadow fields appear only for a colour that is not clear.
    if (!shadowColor_.isClear()) {
        out.set("shadowColor", describeColor(shadowColor_));
        out.set("shadowOffset", os::Value::array({shadowOffset_.width, shadowOffset_.height}));
    }
    out.set("lines", describeLayout(layout()));
}

}  // namespace ui
