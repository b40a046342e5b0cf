#pragma once
// The lecture player: the platform's full-screen player, landscape only. A browser window does
// not turn, so the video fits the frame; the player's own full-screen control gives the wide
// picture.
#include "platform/ui/MoviePlayerViewController.h"

class MyMPMoviePlayerViewController : public ui::MoviePlayerViewController {
public:
    using ui::MoviePlayerViewController::MoviePlayerViewController;

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override {
        return o == ui::InterfaceOrientation::LandscapeLeft || o == ui::InterfaceOrientation::LandscapeRight;
    }
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override { return ui::MaskLandscape; }
};
