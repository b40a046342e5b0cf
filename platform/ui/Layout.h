#pragma once
// Laying out for the screen a view is on. Screens are drawn for the phone's width; on a wider
// screen (the pad's) their forms and groups of buttons stand in the middle instead of at the left,
// while lists, pages and bars take the whole width from their view's bounds.
#include <memory>

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

// The x at which something width points wide stands centred in containerWidth (0 where the
// container is no wider).
double centredX(double containerWidth, double width);

// A clear view width points wide (at most parent's width) and as high as parent, centred in
// parent and kept so as parent changes size. What is laid out for the phone's width goes into it:
// on the phone it covers parent exactly, on a wider screen it stands in the middle. Touches beside
// its controls reach parent's gesture recognisers as before.
std::shared_ptr<View> addCentredColumn(View& parent, double width = Screen::kPhoneSize.width);

}  // namespace ui
