#pragma once
// The announcement overlay "inform": laid over the whole window once per launch by the home
// screen, it shows the session's "Inform" announcements one after another (title and text; the
// time is not shown) and closes only through its close button. Texts show as plain text; the
// text view is as tall as its text and lies in a scroller of the panel's text area, so a long
// text scrolls there instead of running over the button below.
#include <memory>
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class InformViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "inform";

    // The announcements a reply's "Body" holds: the elements that are lists of three texts
    // (title, text, time), in order; anything else is skipped.
    static os::Value announcements(const os::Value& body);

    ui::View& informViewForTesting() { return *informView_; }
    ui::Label& lab_titleForTesting() { return *lab_title_; }
    ui::TextView& inform_textViewForTesting() { return *inform_textView_; }
    ui::ScrollView& textScrollerForTesting() { return *textScroller_; }
    ui::Button& btn_confirmForTesting() { return *btn_confirm_; }

    void viewDidLoad() override;

private:
    // Shows the next announcement; the confirm button goes with the last one.
    void loadInformView();
    // The close button: the overlay leaves the window.
    void removeView();
    std::shared_ptr<ui::View> informView_;
    std::shared_ptr<ui::Label> lab_title_;
    std::shared_ptr<ui::ScrollView> textScroller_;
    std::shared_ptr<ui::TextView> inform_textView_;
    std::shared_ptr<ui::Button> btn_confirm_;
    os::Value informArr_ = os::Value::array();
    size_t ifmCount_ = 0;
};
