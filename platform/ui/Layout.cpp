/*
 * Centres a column of phone width inside a wider parent and keeps it centred as the parent
 * resizes.
 */
#include "platform/ui/Layout.h"

#include <algorithm>

namespace ui {

// Example: 320 wide in 768 gives 224; a narrower container gives 0 rather than a negative x.
double centredX(double containerWidth, double width) { return std::max(0.0, (containerWidth - width) / 2); }

std::shared_ptr<View> addCentredColumn(View& parent, double width) {
    Rect b = parent.bounds();
    width = std::min(width, b.width());
    auto column = parent.add<View>(Rect{centredX(b.width(), width), 0, width, b.height()});
    column->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleHeight);
    return column;
}

}  // namespace ui
