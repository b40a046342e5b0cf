#include "platform/ui/HUD.h"

#include "platform/os/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextLayout.h"

namespace ui {

HUD::HUD(View& view) : View(view.bounds()) {
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setHidden(true);
}

std::shared_ptr<HUD> HUD::showHUDAddedTo(View& view, bool animated) {
    auto hud = std::make_shared<HUD>(view);
    view.addSubview(hud);
    hud->show(animated);
    return hud;
}

void HUD::show(bool) {
    ++generation_;
    showing_ = true;
    setHidden(false);
    setNeedsLayout();
    changed();
}

void HUD::hide(bool animated) {
    if (!showing_) return;
    showing_ = false;
    auto gen = ++generation_;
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
    auto gen = generation_;
    std::weak_ptr<View> weak = weak_from_this();
    // The delay is a plain timer: settling animations does not wait for a toast to time out.
    os::RunLoop::main().after(afterDelay, [weak, gen, animated] {
        auto h = std::static_pointer_cast<HUD>(weak.lock());
        if (h && h->generation_ == gen) h->hide(animated);
    });
}

void HUD::finish() {
    auto keep = sharedSelf();
    setHidden(true);
    if (removeFromSuperViewOnHide) removeFromSuperview();
    if (auto d = delegate_.lock()) d->hudWasHidden(*this);
    if (completionBlock) {
        auto c = completionBlock;
        c();
    }
}

Rect HUD::boxFrame() const {
    double maxW = bounds().width() - 4 * margin;
    Size label = labelText.empty() ? Size{} : TextMeasure::sizeWithFont(labelText, labelFont);
    auto details = detailsLabelText.empty() ? TextLayout{}
                                            : TextMeasure::layout(detailsLabelText, detailsLabelFont, maxW,
                                                                  TextMeasure::kUnlimited, detailsLabelLines);
    double indicator = mode == Mode::Indeterminate || mode == Mode::Determinate ? 37 : 0;
    double w = std::max({label.width, details.size.width, indicator}) + 2 * margin;
    double h = indicator + label.height + details.size.height + 2 * margin + (indicator && label.height ? 4 : 0);
    Rect b = bounds();
    return {(b.width() - w) / 2 + xOffset, (b.height() - h) / 2 + yOffset, w, h};
}

View* HUD::hitTest(Point p) {
    // A toast lets touches through; the progress overlay takes all of them.
    if (mode == Mode::Text) return nullptr;
    return View::hitTest(p);
}

void HUD::layoutSubviews() {}

void HUD::describe(os::Value& out) const {
    View::describe(out);
    out.set("mode", static_cast<int>(mode));
    out.set("box", describeRect(boxFrame()));
    out.set("margin", margin);  // the box was measured with it: the texts sit inside it
    out.set("labelText", labelText);
    out.set("detailsLabelText", detailsLabelText);
    out.set("labelFont", describeFont(labelFont));
    out.set("detailsLabelFont", describeFont(detailsLabelFont));
    out.set("detailsLabelAlignment", static_cast<int>(detailsLabelAlignment));
    if (!detailsLabelText.empty()) {
        double maxW = bounds().width() - 4 * margin;
        out.set("detailsLines", describeLayout(TextMeasure::layout(detailsLabelText, detailsLabelFont, maxW,
                                                                   TextMeasure::kUnlimited, detailsLabelLines)));
    }
    out.set("dimBackground", dimBackground);
    out.set("progress", progress);
}

}  // namespace ui
