/*
 * Lists the bundled free lectures in a flat table and plays the one that is tapped; the list is
 * read once when the view loads and does not change after that.
 */
#include "home/content/VideoFreeListViewController.h"

#include "core/session/ScreenKit.h"
#include "home/content/VideoLectures.h"
#include "platform/ui/TableViewCell.h"

std::string VideoFreeListViewController::shownTitle(const std::string& title) {
    // Back over four UTF-8 characters: each starts at a byte that is not a continuation byte.
    size_t end = title.size();
    // Example: "Intro.mp4" steps back over "4", "p", "m" and the dot, giving "Intro". A title of
    // three characters hits 0 before the fourth step and is kept whole, while a title of exactly
    // four characters becomes empty.
    for (int n = 0; n < 4; ++n) {
        if (end == 0) return title;
        // A multi-byte character counts once, because its continuation bytes are skipped until its
        // lead byte is reached.
        do --end;
        while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80);
    }
    return title.substr(0, end);
}

void VideoFreeListViewController::viewDidLoad() {
    auto v = view();
    videoTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    videoTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    videoTableView_->setIdentifier("videoTableView");
    // Free videos are all videos: a group here has nothing to play.
    const os::Value list = VideoLectures::readList("videoFree");
    // No subject filter applies to this list.
    for (const auto& e : list.items())
        if (!VideoLectures::isGroup(e)) videoArr_.push_back(e);
    videoTableView_->setDataSource(self<ui::TableViewDataSource>());
    videoTableView_->setDelegate(self<ui::TableViewDelegate>());
}

void VideoFreeListViewController::playMovie(const std::string& address) { VideoLectures::playMovie(*this, address); }

int VideoFreeListViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(videoArr_.size()); }

std::shared_ptr<ui::TableViewCell> VideoFreeListViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                      const ui::IndexPath& ip) {
    static const std::string kCell = "recordCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setText(shownTitle(videoArr_.at(static_cast<size_t>(ip.row))["Title"].str()));
    // The accessory is reset because a reused cell keeps its old one.
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::None);
    return cell;
}

void VideoFreeListViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    // A row outside the list is ignored rather than indexed.
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= videoArr_.size()) return;
    playMovie(videoArr_.at(static_cast<size_t>(ip.row))["Download"].str());
}
