#pragma once
// The introduction of the first start, shown by the series and the subject screen: three
// pictures ("introduce1.png" to "introduce3.png") and an empty fourth page on a paging scroll
// view above everything in the application window. The screen is the scroll view's delegate and
// ends the introduction when the empty page is reached.
#include <memory>

#include "platform/ui/ScrollView.h"

class IntroPages {
public:
    static constexpr int kPages = 4;
    static constexpr double kPageWidth = 320;

    // A new scroll view with the frame bounds, on the application window.
    static std::shared_ptr<ui::ScrollView> show(ui::Rect bounds, const std::shared_ptr<ui::ScrollViewDelegate>& delegate);
    // Whether the offset has reached the empty last page.
    static bool reachedLastPage(const ui::ScrollView& sv);
    // Takes the pages off the window.
    static void hide(ui::ScrollView& sv);
};
