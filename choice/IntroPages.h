#pragma once
// The introduction of the first start, shown by the series and the subject screen: three
// pictures ("introduce1.png" to "introduce3.png") and an empty fourth page, each a screen wide,
// on a paging scroll view above everything in the application window. It is the scroll view's delegate; reaching
// the empty page ends it, once: "isFirstOpen" becomes YES, the pages leave the window and the
// screen's end callback runs. The screen keeps the object while the pages are shown.
#include <functional>
#include <memory>

#include "platform/ui/ScrollView.h"

class IntroPages : public ui::ScrollViewDelegate, public std::enable_shared_from_this<IntroPages> {
public:
    static constexpr int kPages = 4;

    // A new introduction with the frame bounds (a page as wide), on the application window.
    // onEnd runs once.
    static std::shared_ptr<IntroPages> show(ui::Rect bounds, std::function<void()> onEnd);

    // Ends the introduction now (once; later calls do nothing).
    void end();
    bool ended() const { return ended_; }
    // The pages' scroll view; null once the introduction has ended.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    void scrollViewDidScroll(ui::ScrollView& sv) override;

private:
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::function<void()> onEnd_;
    bool ended_ = false;
};
