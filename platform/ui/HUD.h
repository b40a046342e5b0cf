#pragma once
// A progress overlay over a view: an indeterminate spinner with a label (it blocks touches) or a
// text toast (touches pass through), with margin, offsets, a details label of its own font,
// alignment and lines, and hiding after a delay. Hidden, it tells its delegate and handler
// (after the 0.3 s hide animation when animated) and leaves its superview when asked to.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class HUD;

class HUDDelegate {
public:
    virtual ~HUDDelegate() = default;
    virtual void hudWasHidden(HUD& hud) {}
};

class HUD : public View {
    QB_UI_VIEW_CLASS(HUD)
public:
    enum class Mode { Indeterminate, Determinate, Text, CustomView };
    static constexpr double kAnimation = 0.3;

    // What the overlay shows and where, set in one call: `hud->setLook({.mode = Mode::Text, .labelText = "…"})`.
    struct Look {
        Mode mode = Mode::Indeterminate;
        std::string labelText = {}, detailsLabelText = {};
        Font labelFont = Font::boldSystemFontOfSize(16);
        Font detailsLabelFont = Font::boldSystemFontOfSize(12);
        TextAlignment labelAlignment = TextAlignment::Center, detailsLabelAlignment = TextAlignment::Center;
        int detailsLabelLines = 0;
        double margin = 20, xOffset = 0, yOffset = 0;
        bool dimBackground = false;
    };

    explicit HUD(View& view);
    static std::shared_ptr<HUD> showHUDAddedTo(View& view, bool animated);

    const Look& look() const { return look_; }
    void setLook(Look look);
    void setLabelText(std::string text);
    void setProgress(double progress);
    void setRemoveFromSuperViewOnHide(bool on) { removeFromSuperViewOnHide_ = on; }
    // Runs once the overlay is hidden, after the delegate.
    void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }
    void setDelegate(const std::shared_ptr<HUDDelegate>& d) { delegate_ = d; }

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isShowing() const { return showing_; }

    // The rounded box the texts are drawn in, in the HUD's coordinates: in the middle (moved by the
    // offsets), and in a window whole between the status bar and the keyboard, as alerts lie.
    Rect boxFrame() const;
    View* hitTest(Point p) override;
    void layoutSubviews() override;
    void describe(os::Value& out) const override;

private:
    void finish();
    Look look_;
    double progress_ = 0;
    bool removeFromSuperViewOnHide_ = false;
    std::function<void()> completionBlock_;
    bool showing_ = false;
    std::uint64_t generation_ = 0;
    std::weak_ptr<HUDDelegate> delegate_;
};

}  // namespace ui
