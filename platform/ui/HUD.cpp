/*
 * Implements a progress overlay that covers its host view. show() and both hide() calls share a
 * generation counter, so any pending hide whose generation has since changed does nothing.
 * finish() hides the view, optionally leaves the superview, then notifies the delegate and the
 * completion block. boxFrame() measures the texts and the spinner on each call, and describe()
 * reports the result.
 */
#include "platform/ui/HUD.h"

#include "platform/os/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextLayout.h"

namespace ui {

// Starts with the host's bounds and flexible width and height, so it keeps covering the host as
// the host resizes; it stays hidden until show().
HUD::HUD(View& view) : View(view.bounds()) {
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setHidden(true);
}

std::shared_ptr<HUD> HUD::showHUDAddedTo(View& view, bool animated) {
    auto hud = view.add<HUD>(view);
    hud->show(animated);
    return hud;
}

void HUD::setLook(Look look) {
    look_ = std::move(look);
    setNeedsLayout();
    changed();
}

void HUD::setLabelText(std::string text) {
    look_.labelText = std::move(text);
    changed();
}

void HUD::setProgress(double progress) {
    progress_ = progress;
    changed();
}

void HUD::show(bool) {
    // Any hide that is already scheduled captured an older generation and is dropped.
    ++generation_;
    showing_ = true;
    setHidden(false);
    setNeedsLayout();
    changed();
}

void HUD::hide(bool animated) {
    if (!showing_) return;
    showing_ = false;
    // The captured generation ties the callback to this hide; a show() or another hide() before it
    // runs changes generation_, and the old callback then does nothing.
    auto gen = ++generation_;
    // Held weakly, so a HUD destroyed before the animation ends is not kept alive and is simply
    // skipped.
    std::weak_ptr<View> weak = weak_from_this();
    auto done = [weak, gen] {
        auto h = std::static_pointer_cast<HUD>(weak.lock());
        if (h && h->generation_ == gen) h->finish();
    };
    if (animated)
        animation::after(kAnimation, done);
    else
        done();
}

void HUD::hide(bool animated, double afterDelay) {
    // Does not bump the generation, so the delayed call fires only if no show() or hide() has
    // happened in the meantime.
    auto gen = generation_;
    std::weak_ptr<View> weak = weak_from_this();
    // The delay is a plain timer: settling animations does not wait for a toast to time out.
    os::RunLoop::main().after(afterDelay, [weak, gen, animated] {
        auto h = std::static_pointer_cast<HUD>(weak.lock());
        if (h && h->generation_ == gen) h->hide(animated);
    });
}

void HUD::finish() {
    // removeFromSuperview() may drop the last owner, so a reference is held until the callbacks
    // return.
    auto keep = sharedSelf();
    setHidden(true);
    if (removeFromSuperViewOnHide_) removeFromSuperview();
    if (auto d = delegate_.lock()) d->hudWasHidden(*this);
    if (completionBlock_) {
        // Called through a copy, so the block may replace or clear itself while it runs.
        auto c = completionBlock_;
        c();
    }
}

Rect HUD::boxFrame() const {
    const Look& l = look_;
    double maxW = bounds().width() - 4 * l.margin;
    Size label = l.labelText.empty() ? Size{} : TextMeasure::sizeWithFont(l.labelText, l.labelFont);
    auto details = l.detailsLabelText.empty() ? TextLayout{}
                                              : TextMeasure::layout(l.detailsLabelText, l.detailsLabelFont, maxW,
                                                                    TextMeasure::kUnlimited, l.detailsLabelLines);
    double indicator = l.mode == Mode::Indeterminate || l.mode == Mode::Determinate ? 37 : 0;
    // Worked example: a label of 60x19, Indeterminate mode (37) and margin 20 give w = max(60, 0,
    // 37) + 40 = 100 and h = 37 + 19 + 0 + 40 + 4 = 100; in bounds of 320x480 the box lands at
    // (110, 190).
    double w = std::max({label.width, details.size.width, indicator}) + 2 * l.margin;
    double h = indicator + label.height + details.size.height + 2 * l.margin + (indicator && label.height ? 4 : 0);
    Rect b = bounds();
    double y = (b.height() - h) / 2 + l.yOffset;
    // In a window the box lies whole between the status bar and the keyboard, as an alert does.
    if (window()) {
        // The box's top in window coordinates, so floatingRoom() can place it in window space
        // before the result is turned back into HUD coordinates.
        double top = convertRectToView(b, nullptr).y();
        y = floatingRoom().place(top + y, h) - top;
    }
    return {(b.width() - w) / 2 + l.xOffset, y, w, h};
}

View* HUD::hitTest(Point p) {
    // A toast lets touches through; the progress overlay takes all of them.
    if (look_.mode == Mode::Text) return nullptr;
    return View::hitTest(p);
}

// Intentionally empty: boxFrame() computes the box on demand, so there are no subviews to place.
void HUD::layoutSubviews() {}

void HUD::describe(os::Value& out) const {
    View::describe(out);
    const Look& l = look_;
    out.set("mode", static_cast<int>(l.mode));
    out.set("box", describeRect(boxFrame()));
    out.set("margin", l.margin);  // the box was measured with it: the texts sit inside it
    out.set("labelText", l.labelText);
    out.set("detailsLabelText", l.detailsLabelText);
    out.set("labelFont", describeFont(l.labelFont));
    out.set("detailsLabelFont", describeFont(l.detailsLabelFont));
    out.set("detailsLabelAlignment", static_cast<int>(l.detailsLabelAlignment));
    if (!l.detailsLabelText.empty()) {
        // Uses the same wrapping width as boxFrame(), so the reported lines match the measured
        // box.
        double maxW = bounds().width() - 4 * l.margin;
        out.set("detailsLines", describeLayout(TextMeasure::layout(l.detailsLabelText, l.detailsLabelFont, maxW,
                                                                   TextMeasure::kUnlimited, l.detailsLabelLines)));
    }
    out.set("dimBackground", l.dimBackground);
    out.set("progress", progress_);
}

}  // namespace ui
