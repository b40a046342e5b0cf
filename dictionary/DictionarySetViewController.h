#pragma once
// The dictionary settings ("dictionarySet", "词典设置"): the dictionary font size ("DicFontSize":
// "14", "16" or "18"; only this screen reads it) and the learning screen's auto-browse interval
// ("browseTime", stored as the slider's value in the text form "%f"). Every change is stored and
// synchronised at once.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"

class DictionarySetViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "dictionarySet";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;


    const std::shared_ptr<ui::Button>& btn_smallForTesting() const { return btn_small_; }
    const std::shared_ptr<ui::Button>& btn_centreForTesting() const { return btn_centre_; }
    const std::shared_ptr<ui::Button>& btn_bigForTesting() const { return btn_big_; }
    const std::shared_ptr<ui::Slider>& timeSlidForTesting() const { return timeSlid_; }
    const std::shared_ptr<ui::Label>& lab_browseTimeForTesting() const { return lab_browseTime_; }
    // The button marked as chosen, or null.
    std::shared_ptr<ui::Button> markedButtonForTesting() const;

private:
    // The size buttons: tag 1 "14", 2 "16", 3 "18".
    void fontSetAction(ui::Button& sender);
    void slidChange();
    void mark(ui::Button* chosen);

    std::shared_ptr<ui::Button> btn_small_, btn_centre_, btn_big_;
    std::shared_ptr<ui::Slider> timeSlid_;
    std::shared_ptr<ui::Label> lab_browseTime_;
};
