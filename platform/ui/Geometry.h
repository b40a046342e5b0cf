/*
 * Plain value types for laying out views, in points. Rect keeps an origin and a size and derives
 * its edges and centre from them. The inset helpers do not clamp, so they can produce zero or
 * negative sizes, which isEmpty treats as empty.
 */
#pragma once
// Points, sizes, rectangles and insets in points, as the phone lays out its views.
#include <algorithm>

namespace ui {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // A zero or negative width or height counts as empty, as in Rect{0,0,10,0}.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open, as the phone's hit testing: the right and bottom edges are outside.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Rectangles that only touch do not intersect: {0,0,10,10} and {10,0,5,5} fail 10 < 10. An
    // empty rectangle never intersects anything.
    bool intersects(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Each side moves in by its amount: {0,0,100,50}.insetBy(10,5) gives {10,5,80,40}. A negative
    // amount grows the rectangle.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    // Example: {0,0,100,44} with left and right 10 and top and bottom 2 gives {10,2,80,40}. Insets
    // larger than the size give a negative width or height.
    Rect inset(const EdgeInsets& i) const {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right, size.height - i.top - i.bottom};
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace ui
