#pragma once
// Text in one font and colour, broken into lines within the label's width; numberOfLines 0 means
// as many as the height holds. The renderer draws the lines measured here.
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

class Label : public View {
    QB_UI_VIEW_CLASS(Label)
public:
    Label();
    explicit Label(Rect frame);
    Label(Rect frame, std::string text);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    const Color& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const Color& c) { highlightedTextColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode m);
    const Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool adjustsFontSizeToFitWidth = false;

    // The text as laid out in the current frame.
    TextLayout layout() const;
    Size sizeThatFits(Size size) const override;
    void describe(os::Value& out) const override;

private:
    std::string text_;
    Font font_ = Font::systemFontOfSize(17);
    Color textColor_ = Color::blackColor();
    Color highlightedTextColor_ = Color::whiteColor();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode breakMode_ = LineBreakMode::TruncateTail;
    Color shadowColor_;
    Size shadowOffset_{0, -1};
    bool highlighted_ = false;
};

os::Value describeFont(const Font& f);
os::Value describeLayout(const TextLayout& l);

}  // namespace ui
