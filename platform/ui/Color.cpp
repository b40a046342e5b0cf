/*
 * Builds pattern colours, which are opaque black carrying the tiled picture. Writes a colour as
 * CSS hex text when it is opaque, or as rgba text otherwise.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

Color Color::pattern(std::shared_ptr<const Image> image) {
    Color c(0, 0, 0, 1);
    c.pattern_ = std::move(image);
    return c;
}

std::string Color::css() const {
    // Each component is clamped to 0–1 and then rounded, so 0.5 gives 128.
    auto c = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[64];
    if (a_ >= 1)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c(r_), c(g_), c(b_));
    else
        std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%.3g)", c(r_), c(g_), c(b_), a_);
    return buf;
}

}  // namespace ui
