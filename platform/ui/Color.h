/*
 * A value type of four double components plus an optional shared pattern picture. The factories
 * build named and 0–255 colours, and withAlpha copies the colour with only its alpha changed.
 */
#pragma once
// A colour: RGBA components from 0 to 1, or a pattern made of a picture tiled over the area.
#include <memory>
#include <string>

namespace ui {

class Image;

class Color {
public:
    // All components are zero: transparent black, so isClear() is true.
    Color() = default;  // clear
    Color(double r, double g, double b, double a = 1.0) : r_(r), g_(g), b_(b), a_(a) {}

    // Each component is divided by 255: rgb255(50,79,133) gives about (0.196, 0.310, 0.522).
    static Color rgb255(int r, int g, int b, double a = 1.0) { return Color(r / 255.0, g / 255.0, b / 255.0, a); }
    static Color white(double w, double a = 1.0) { return Color(w, w, w, a); }
    static Color clearColor() { return Color(0, 0, 0, 0); }
    static Color blackColor() { return Color(0, 0, 0); }
    static Color whiteColor() { return Color(1, 1, 1); }
    static Color redColor() { return Color(1, 0, 0); }
    static Color greenColor() { return Color(0, 1, 0); }
    static Color blueColor() { return Color(0, 0, 1); }
    static Color grayColor() { return Color(0.5, 0.5, 0.5); }
    static Color lightGrayColor() { return Color(2 / 3.0, 2 / 3.0, 2 / 3.0); }
    static Color darkGrayColor() { return Color(1 / 3.0, 1 / 3.0, 1 / 3.0); }
    static Color orangeColor() { return Color(1, 0.5, 0); }
    static Color pattern(std::shared_ptr<const Image> image);

    double red() const { return r_; }
    double green() const { return g_; }
    double blue() const { return b_; }
    double alpha() const { return a_; }
    const std::shared_ptr<const Image>& patternImage() const { return pattern_; }
    Color withAlpha(double a) const {
        Color c = *this;
        c.a_ = a;
        return c;
    }
    // A colour with alpha 0 that carries a pattern is not clear.
    bool isClear() const { return a_ <= 0 && !pattern_; }
    // "#rrggbb" or "rgba(r,g,b,a)" for the renderer and messages.
    std::string css() const;

    // The components are compared exactly as doubles. Patterns are equal only when they share the
    // same pointer, not equal pictures.
    bool operator==(const Color& o) const {
        return r_ == o.r_ && g_ == o.g_ && b_ == o.b_ && a_ == o.a_ && pattern_ == o.pattern_;
    }

private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    std::shared_ptr<const Image> pattern_;
};

}  // namespace ui
