/*
 * Keeps the screen bounds and scale in file-level values, so the setters change them for the whole
 * process.
 */
#include "platform/ui/Screen.h"

namespace ui {

namespace {
Rect gBounds{{0, 0}, Screen::kPhoneSize};
double gScale = 2;
}  // namespace

Rect Screen::bounds() { return gBounds; }
double Screen::scale() { return gScale; }
void Screen::setBounds(Rect bounds) { gBounds = bounds; }
// A zero or negative scale falls back to 1.
void Screen::setScale(double scale) { gScale = scale > 0 ? scale : 1; }

}  // namespace ui
