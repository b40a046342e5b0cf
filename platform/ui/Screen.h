#pragma once
// The device screen: 320 by 480 points at scale 2 unless a test or the app sets another.
#include "platform/ui/Geometry.h"

namespace ui {

class Screen {
public:
    static Rect bounds();
    static double scale();
    static void setBounds(Rect bounds);
    static void setScale(double scale);
    static constexpr double kStatusBarHeight = 20;
};

}  // namespace ui
