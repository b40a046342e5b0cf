/*
 * Builds the player's view on first use: black and full screen, the movie below a 20-point gap and
 * a 44-point bar, a hidden message over the middle of the movie, and "完成" on the bar. Playback
 * starts on appear and stops on disappear, and a movie failure only reveals the message.
 */
#include "platform/ui/MoviePlayerViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

namespace {
constexpr double kBarHeight = 44;
}

MoviePlayerViewController::MoviePlayerViewController(std::string contentURL) : contentURL_(std::move(contentURL)) {}

MovieView& MoviePlayerViewController::moviePlayer() {
    // view() loads the view if needed, so movie_, message_ and done_ exist before they are
    // dereferenced.
    view();
    return *movie_;
}

Label& MoviePlayerViewController::messageLabel() {
    view();
    return *message_;
}

Button& MoviePlayerViewController::doneButton() {
    view();
    return *done_;
}

void MoviePlayerViewController::loadView() {
    Rect b = Screen::bounds();
    auto v = std::make_shared<View>(b);
    v->setBackgroundColor(Color::blackColor());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->setIdentifier("moviePlayer");

    // Below the status bar, as the phone's player leaves it.
    const double top = 20;
    const double y = top + kBarHeight;
    // The failure handler holds the controller weakly, so the movie view does not keep its
    // controller alive.
    auto weak = weakSelf<MoviePlayerViewController>();
    movie_ = v->add<MovieView>(Rect{0, y, b.width(), b.height() - y});
    movie_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    movie_->setIdentifier("movieView");
    movie_->setContentURL(contentURL_);
    movie_->onFailure = [weak](MovieView&, const std::string&) {
        if (auto self = weak.lock()) self->showFailure();
    };

    // 40 points high, so subtracting 20 centres it in the movie's area below the bar.
    message_ = v->add<Label>(Rect{20, y + (b.height() - y) / 2 - 20, b.width() - 40, 40}, kCannotPlay);
    message_->setTextColor(Color::whiteColor());
    message_->setTextAlignment(TextAlignment::Center);
    message_->setBackgroundColor(Color::clearColor());
    message_->setIdentifier("movieMessage");
    message_->setHidden(true);

    // The bar goes on top of the movie.
    auto bar = v->add<View>(Rect{0, top, b.width(), kBarHeight});
    bar->setBackgroundColor(Color::white(0.1, 0.9));
    bar->setAutoresizingMask(FlexibleWidth);
    done_ = bar->add<Button>(Button::Type::Custom, Rect{8, 7, 60, 30});
    done_->setTitle("完成");
    done_->setTitleColor(Color::whiteColor());
    done_->setIdentifier("movieDone");
    done_->addTarget(weak, TouchUpInside, [this](Control&) { dismissViewControllerAnimated(true); });
    setView(v);
}

void MoviePlayerViewController::viewDidAppear(bool animated) {
    // A movie already playing is not restarted, and one that failed before appearing stays stopped
    // with its message shown.
    if (!movie_->isPlaying() && !movie_->hasFailed()) movie_->play();
}

// Leaving the screen stops playback, so returning to it plays again.
void MoviePlayerViewController::viewWillDisappear(bool animated) { movie_->stop(); }

void MoviePlayerViewController::showFailure() {
    // The browser's player stays under the message with its own error look; the message says it.
    message_->setHidden(false);
}

}  // namespace ui
