/*
 * Builds the dictionary settings screen: three font-size buttons and an auto-browse slider. Each
 * control's action writes its choice into the standard user defaults and synchronises at once.
 * Before showing anything, viewDidLoad writes "16" for the size or "3" for the interval when
 * either key is absent, so the mark and the label start from a stored value. The chosen size is
 * shown only by the button's picture: mark sets it and markedButtonForTesting reads it back by
 * comparing images.
 */
#include "dictionary/DictionarySetViewController.h"

#include <cstdio>

#include "core/session/QBAppStatistics.h"
#include "dictionary/DictionaryViews.h"
#include "platform/ui/Layout.h"
#include "platform/os/UserDefaults.h"

namespace {

// The stored size texts. Entry i belongs to the button with tag i + 1.
constexpr const char* kSizes[] = {"14", "16", "18"};

os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

// The cast truncates toward zero, so a slider value of 7.8 shows as "7秒".
std::string browseText(double seconds) { return "自动浏览时间:" + std::to_string(static_cast<long>(seconds)) + "秒"; }

}  // namespace

void DictionarySetViewController::viewDidLoad() {
    setTitle("词典设置");
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(238, 241, 244));
    auto weak = weakSelf<DictionarySetViewController>();
    // The settings keep the phone's width, in the middle of a wider screen.
    auto column = ui::addCentredColumn(*v);

    column->addSubview(dictionary::makeLabel("字体大小", {12, 78, 296, 24}, "lab_fontSize", 16));
    const char* titles[] = {"小", "中", "大"};
    // Pointers to the members, so the loop fills btn_small_, btn_centre_ and btn_big_ in place.
    std::shared_ptr<ui::Button>* buttons[] = {&btn_small_, &btn_centre_, &btn_big_};
    const char* identifiers[] = {"btn_small", "btn_centre", "btn_big"};
    for (int i = 0; i < 3; ++i) {
        // The buttons sit 100 points apart, each 92 wide: x is 12, 112 and 212.
        auto b = column->add<ui::Button>(ui::Button::Type::Custom, ui::Rect{12.0 + i * 100, 108, 92, 40});
        b->setTitle(std::string(" ") + titles[i] + " (" + kSizes[i] + ")");
        b->setTitleColor(ui::Color::blackColor());
        b->setBackgroundColor(ui::Color::whiteColor());
        b->setCornerRadius(6);
        b->setIdentifier(identifiers[i]);
        // Tags start at 1 so fontSetAction can use kSizes[tag - 1]. A tag of 0 or above 3 is
        // turned away there.
        b->setTag(i + 1);
        b->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { fontSetAction(static_cast<ui::Button&>(c)); });
        *buttons[i] = b;
    }

    lab_browseTime_ = dictionary::makeLabel("", {12, 170, 296, 24}, "lab_browseTime", 16);
    column->addSubview(lab_browseTime_);
    timeSlid_ = column->add<ui::Slider>(ui::Rect{12, 200, 296, 34});
    timeSlid_->setIdentifier("timeSlid");
    timeSlid_->setMinimumValue(1);
    timeSlid_->setMaximumValue(30);
    timeSlid_->setContinuous(true);
    timeSlid_->addTarget(weak, ui::ValueChanged, [this](ui::Control&) { slidChange(); });

    auto size = defaults().stringForKey("DicFontSize");
    // On a first run no size is stored, so "16" is written and used, and the middle button gets
    // the mark.
    if (!size) {
        defaults().setObject(os::Value("16"), "DicFontSize");
        defaults().synchronize();
        size = "16";
    }
    // Clears every mark first. If the stored size matches none of kSizes, no button stays marked.
    mark(nullptr);
    for (int i = 0; i < 3; ++i)
        if (*size == kSizes[i]) mark(buttons[i]->get());

    // Only checks that the key is present. It writes "3" when it is missing, so integerForKey
    // below reads a stored value.
    if (defaults().objectForKey("browseTime").isNone()) {
        defaults().setObject(os::Value("3"), "browseTime");
        defaults().synchronize();
    }
    timeSlid_->setValue(static_cast<double>(defaults().integerForKey("browseTime")));
    lab_browseTime_->setText(browseText(timeSlid_->value()));
}

void DictionarySetViewController::viewWillAppear(bool) { QBAppStatistics::pageviewStartWithViewController(*this); }

void DictionarySetViewController::viewWillDisappear(bool) { QBAppStatistics::pageviewEndWithViewController(*this); }

void DictionarySetViewController::mark(ui::Button* chosen) {
    // Dereferences all three buttons, so mark may only run after viewDidLoad has built them.
    for (auto* b : {btn_small_.get(), btn_centre_.get(), btn_big_.get()})
        b->setImage(ui::Image::imageNamed(b == chosen ? "word_choose_down.png" : "word_choose_up.png"));
}

std::shared_ptr<ui::Button> DictionarySetViewController::markedButtonForTesting() const {
    // The chosen button is the one whose normal-state picture equals the "down" picture that mark
    // gives it.
    auto down = ui::Image::imageNamed("word_choose_down.png");
    for (const auto& b : {btn_small_, btn_centre_, btn_big_})
        if (b->imageForState(ui::StateNormal) == down) return b;
    return nullptr;
}

void DictionarySetViewController::fontSetAction(ui::Button& sender) {
    int tag = sender.tag();
    // Ignores tags outside 1 to 3 so kSizes is never indexed out of range.
    if (tag < 1 || tag > 3) return;
    mark(&sender);
    defaults().setObject(os::Value(kSizes[tag - 1]), "DicFontSize");
    defaults().synchronize();
}

void DictionarySetViewController::slidChange() {
    double v = timeSlid_->value();
    lab_browseTime_->setText(browseText(v));
    char text[64];
    // The value is stored as text with six decimals, so 7.5 becomes "7.500000" while the label
    // shows "7秒". The slider is continuous, so every step of a drag writes and synchronises.
    std::snprintf(text, sizeof text, "%f", v);
    defaults().setObject(os::Value(std::string(text)), "browseTime");
    defaults().synchronize();
}
