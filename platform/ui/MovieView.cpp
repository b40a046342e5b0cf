/*
 * Keeps a movie view's address, play count and playing and failed flags, and marks the view
 * changed when they move. play() counts a request; for an address of another scheme it posts a
 * failure to the main run loop, which engineDidFail turns into a single onFailure call.
 */
#include "platform/ui/MovieView.h"

#include <algorithm>
#include <cctype>

#include "platform/os/RunLoop.h"

namespace ui {

MovieView::MovieView() : MovieView(Rect{0, 0, 320, 240}) {}

MovieView::MovieView(Rect frame) : View(frame) { setBackgroundColor(Color::blackColor()); }

bool MovieView::isPlayableAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0 || head.rfind("file:///", 0) == 0;
}

void MovieView::setContentURL(std::string url) {
    contentURL_ = std::move(url);
    failed_ = false;
    playing_ = false;
    changed();
}

void MovieView::play() {
    ++playSerial_;
    playing_ = true;
    changed();
    // Addresses with a known scheme are left to the renderer; only other schemes fail here.
    if (isPlayableAddress(contentURL_)) return;
    std::weak_ptr<View> weak = weak_from_this();
    std::string url = contentURL_;
    os::RunLoop::main().post([weak, url] {
        auto self = std::static_pointer_cast<MovieView>(weak.lock());
        // The posted failure is dropped if the view is gone or its address changed meanwhile.
        if (self && self->contentURL_ == url) self->engineDidFail("unsupported address");
    });
}

void MovieView::stop() {
    playing_ = false;
    changed();
}

void MovieView::engineDidFail(const std::string& error) {
    // Later failures are ignored until setContentURL clears failed_.
    if (failed_) return;
    failed_ = true;
    playing_ = false;
    changed();
    // Holds the view alive while onFailure runs, even if the callback drops the last other
    // reference.
    auto keep = sharedSelf();
    if (onFailure) onFailure(*this, error);
}

void MovieView::describe(os::Value& out) const {
    View::describe(out);
    out.set("url", contentURL_);
    out.set("play", playSerial_);
    out.set("playing", playing_);
    out.set("failed", failed_);
}

}  // namespace ui
