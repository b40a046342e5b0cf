#pragma once
// A video: the browser renderer draws it as the browser's own player (`<video controls>`) on the
// content URL, which it starts at each play(). http(s) addresses load from their server, file
// URLs of the bundle and the app home from the page server. What the browser cannot play
// (another scheme, a missing file, a server gone, a format it lacks) comes back as a failure.
// Headless nothing plays: play() counts, and an address of another scheme fails.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class MovieView : public View {
    QB_UI_VIEW_CLASS(MovieView)
public:
    MovieView();
    explicit MovieView(Rect frame);

    const std::string& contentURL() const { return contentURL_; }
    // A new address: a failure of the old one is forgotten.
    void setContentURL(std::string url);
    // Starts playing (again); an address the player cannot open fails on the next loop turn.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    int playRequests() const { return playSerial_; }
    bool hasFailed() const { return failed_; }

    // http, https and file URLs; nothing else ever plays.
    static bool isPlayableAddress(const std::string& url);

    // The renderer: the browser could not play the current address. Main thread.
    void engineDidFail(const std::string& error);
    // Called once per failure, on the main thread.
    std::function<void(MovieView&, const std::string& error)> onFailure;

    void describe(os::Value& out) const override;

private:
    std::string contentURL_;
    int playSerial_ = 0;
    bool playing_ = false;
    bool failed_ = false;
};

}  // namespace ui
