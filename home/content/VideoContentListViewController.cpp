/*
 * Shows one level of the lecture tree at a time in a table: videoArr_ holds the rows shown and
 * jsonArr_ stacks the levels above. Selecting a group pushes the current level and shows the
 * group's entries filtered by subject. The back button pops one level and goes away once the stack
 * is empty. Selecting a video hands its "Download" address to the shared player.
 */
#include "home/content/VideoContentListViewController.h"

#include "core/session/ScreenKit.h"
#include "home/content/VideoLectures.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextLayout.h"

std::string VideoContentListViewController::shownTitle(const std::string& title) {
    // The match is case-sensitive: "Intro.mp4" shows as "Intro", while "Intro.MP4" stays as it is.
    constexpr std::string_view kSuffix = ".mp4";
    if (title.size() >= kSuffix.size() && title.compare(title.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        return title.substr(0, title.size() - kSuffix.size());
    return title;
}

void VideoContentListViewController::viewDidLoad() {
    auto v = view();
    // The stack starts empty, so no back button shows at the top level.
    jsonArr_.clear();
    videoTableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    videoTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    videoTableView_->setIdentifier("videoTableView");
    // The top level itself is not filtered; an entry whose entries keep nothing for the subject
    // (a video at the top has none) is left out, every such entry.
    const auto ename = VideoLectures::subjectEName();
    videoArr_ = os::Value::array();
    const os::Value list = VideoLectures::readList("videoContent");
    for (const auto& e : list.items())
        if (!VideoLectures::filtered(e["Childs"], ename).empty()) videoArr_.push_back(e);
    videoTableView_->setDataSource(self<ui::TableViewDataSource>());
    videoTableView_->setDelegate(self<ui::TableViewDelegate>());
}

void VideoContentListViewController::playMovie(const std::string& address) { VideoLectures::playMovie(*this, address); }

void VideoContentListViewController::backUpdateTableView() {
    // This guard makes a press with nothing stacked only reload the current level.
    if (!jsonArr_.empty()) {
        videoArr_ = std::move(jsonArr_.back());
        jsonArr_.pop_back();
    }
    // This is checked after the pop, so leaving the last stacked level removes the button.
    if (jsonArr_.empty()) navigationItem().setRightBarButtonItem(nullptr);
    videoTableView_->reloadData();
}

int VideoContentListViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(videoArr_.size()); }

std::shared_ptr<ui::TableViewCell> VideoContentListViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                         const ui::IndexPath& ip) {
    static const std::string kCell = "recordCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const os::Value& entry = videoArr_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setText(shownTitle(entry["Title"].str()));
    // Only a group gets the disclosure arrow; the accessory is set each time because a reused cell
    // keeps its old one.
    cell->setAccessoryType(VideoLectures::isGroup(entry) ? ui::TableViewCell::AccessoryType::DisclosureIndicator
                                                         : ui::TableViewCell::AccessoryType::None);
    return cell;
}

std::optional<double> VideoContentListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const std::string& title = videoArr_.at(static_cast<size_t>(ip.row))["Title"].str();
    // The row height is the raw title measured in 18-point Helvetica at width 300 with no height
    // limit, plus 20.
    return ui::TextMeasure::sizeWithFont(title, ui::Font::fontWithName("Helvetica", 18), {300, ui::TextMeasure::kUnlimited})
               .height +
           20;
}

void VideoContentListViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= videoArr_.size()) return;
    // The entry is copied because videoArr_ is replaced below while entry is still read.
    os::Value entry = videoArr_.at(static_cast<size_t>(ip.row));
    if (!VideoLectures::isGroup(entry)) return playMovie(entry["Download"].str());
    // The current level is pushed before it is replaced, so the back button can restore it.
    jsonArr_.push_back(videoArr_);
    auto weak = weakSelf<VideoContentListViewController>();
    // The button is set anew on each descent, and it holds the controller weakly.
    navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->backUpdateTableView();
        }));
    // Each level is filtered when it is opened, by the subject name read at that moment.
    videoArr_ = VideoLectures::filtered(entry["Childs"], VideoLectures::subjectEName());
    videoTableView_->reloadData();
}
