#pragma once
// The device screen: the phone's 320 by 480 points at scale 2 unless a test or the app sets
// another (the app sets the pad's for the pad idiom).
#include "platform/ui/Geometry.h"

namespace ui {

class Screen {
public:
    static Rect bounds();
    static double scale();
    static void setBounds(Rect bounds);
    static void setScale(double scale);
    static constexpr double kStatusBarHeight = 20;
    // The devices' screens in points, portrait.
    static constexpr Size kPhoneSize{320, 480};
    static constexpr Size kPadSize{768, 1024};
};

}  // namespace ui
