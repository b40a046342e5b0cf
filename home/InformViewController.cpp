/*
 * Shows the session's announcements one at a time in a centred box over a dimmed overlay the size
 * of the window. viewDidLoad builds the box, filters userSession()["Inform"] through
 * announcements, and shows the first one. The "下一条" button advances ifmCount_ through
 * loadInformView and hides itself after the last announcement. With a single announcement the
 * button is never wired and its space goes to the text. The close button removes the overlay view.
 */
#include "home/InformViewController.h"

#include <algorithm>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/ui/Layout.h"

// Keeps the elements that are arrays of three strings; loadInformView shows only the first two
// (title and text).
os::Value InformViewController::announcements(const os::Value& body) {
    os::Value out = os::Value::array();
    for (const auto& item : body.items()) {
        bool triple = item.isArray() && item.size() == 3;
        for (const auto& part : item.items()) triple = triple && part.isString();
        if (triple) out.push_back(item);
    }
    return out;
}

void InformViewController::viewDidLoad() {
    auto v = view();
    if (auto window = QBHelper::getAppdelegate()->window()) v->setFrame(window->bounds());
    v->setBackgroundColor(ui::Color::white(0, 0.5));
    v->setIdentifier("informOverlay");

    // The box stands in the middle of the screen.
    const ui::Size screen = v->bounds().size;
    // Example: on a 480-point-high screen the 280x340 box gets y=(480-340)/2=70.
    informView_ = v->add<ui::View>(ui::Rect(ui::centredX(screen.width, 280), (screen.height - 340) / 2, 280, 340));
    informView_->setBackgroundColor(ui::Color::whiteColor());
    informView_->setCornerRadius(10);

    lab_title_ = informView_->add<ui::Label>(ui::Rect(15, 12, 220, 26));
    lab_title_->setIdentifier("lab_title");
    auto close = informView_->add<ui::Button>(ui::Button::Type::Custom, ui::Rect(240, 8, 34, 34));
    close->setTitle("✕");
    close->setTitleColor(ui::Color::grayColor());
    close->setIdentifier("informClose");
    auto weak = weakSelf<InformViewController>();
    close->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { removeView(); });

    textScroller_ = informView_->add<ui::ScrollView>(ui::Rect(15, 46, 250, 234));
    textScroller_->setIdentifier("inform_textScroller");
    inform_textView_ = textScroller_->add<ui::TextView>(textScroller_->bounds());
    inform_textView_->setEditable(false);
    inform_textView_->setFont(ui::Font::systemFontOfSize(15));
    inform_textView_->setIdentifier("inform_textView");

    btn_confirm_ = informView_->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(90, 290, 100, 36));
    btn_confirm_->setTitle("下一条");
    btn_confirm_->setIdentifier("btn_confirm");

    // 1 to 5.
    ifmCount_ = 0;
    informArr_ = announcements(QBHelper::getAppdelegate()->userSession()["Inform"]);
    // With no announcements, the box keeps an empty title and text and the button stays unwired.
    if (informArr_.empty()) return;
    if (informArr_.size() > 1) {
        btn_confirm_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { loadInformView(); });
    } else {
        btn_confirm_->setHidden(true);
        auto f = textScroller_->frame();
        // The hidden button's space goes to the text: the scroller grows from 234 to 284 points
        // high.
        textScroller_->setFrame(ui::Rect(f.x(), f.y(), f.width(), f.height() + 50));
    }
    loadInformView();
}

void InformViewController::loadInformView() {
    // Ignores taps once every announcement has been shown.
    if (ifmCount_ >= informArr_.size()) return;
    const os::Value& item = informArr_.at(ifmCount_);
    lab_title_->setText(kit::shownText(item.at(0).str()));
    lab_title_->setFont(ui::Font::fontWithName("Helvetica-Bold", 16));
    lab_title_->setTextColor(ui::Color::rgb255(0, 140, 215));
    inform_textView_->setText(kit::shownText(item.at(1).str()));
    // As tall as its lines (inset 8 above and below), the scroller's height at least.
    const double width = textScroller_->bounds().width();
    // Example: text laid out 300 points high gives 316; a short text keeps the scroller's height,
    // so the view still fills it.
    const double height = std::max(textScroller_->bounds().height(), inform_textView_->layout().size.height + 16);
    inform_textView_->setFrame(ui::Rect(0, 0, width, height));
    textScroller_->setContentSize({width, height});
    // Each new announcement starts scrolled to the top.
    textScroller_->setContentOffset({0, 0});
    // Counts the item just shown; after the last one the button hides so it cannot be tapped
    // again.
    if (++ifmCount_ == informArr_.size()) btn_confirm_->setHidden(true);
}

void InformViewController::removeView() {
    // Only the overlay view leaves its superview; before the view loads there is nothing to
    // remove.
    if (isViewLoaded()) view()->removeFromSuperview();
}
