#pragma once
// The full-screen movie player, presented modally: the video over the whole screen below a bar
// whose "完成" button dismisses it. A video that cannot be played shows "无法播放该视频" in its
// place; "完成" still closes. Playback starts when the player has appeared; its controls are the
// browser's own.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MovieView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class MoviePlayerViewController : public ViewController {
public:
    static constexpr const char* kCannotPlay = "无法播放该视频";

    explicit MoviePlayerViewController(std::string contentURL);

    MovieView& moviePlayer();
    Label& messageLabel();
    Button& doneButton();

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void showFailure();
    std::string contentURL_;
    std::shared_ptr<MovieView> movie_;
    std::shared_ptr<Label> message_;
    std::shared_ptr<Button> done_;
};

}  // namespace ui
