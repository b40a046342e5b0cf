/*
 * A two-screen photo picker: a chooser screen waits for a file, a worker checks it and makes a
 * small upright preview, then the main thread either finishes at once or pushes an edit screen
 * where ImageCropView pans and zooms a square over the preview. usePhoto crops the square from the
 * full file on a worker and hands both pictures to the delegate. Other threads reach a picker only
 * through its Ticket, an atomic state in a registry keyed by the chooser button's view id. A file
 * is taken only while that state is Waiting, and the registry finds the picker only after
 * viewDidLoad.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/os/Dispatch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"

namespace ui {

namespace {

// The message shown when a chosen file fails its check or its crop.
constexpr const char* kUnreadable = "无法读取该图片";

// What a worker learnt of a chosen file.
struct Checked {
    // Upright size at full resolution, so an EXIF-rotated 4000x3000 JPEG reports 3000x4000.
    Size pixelSize;
    Image::Ptr preview;  // the upright picture, at most kPreviewSide pixels a side, as JPEG
};

// Gives nothing when decodeUprightScaled refuses the bytes (format, limits, corrupt data) or the
// preview cannot be encoded; the preview becomes a JPEG at quality 0.85.
std::optional<Checked> check(const os::Data& bytes) {
    Image::Header whole;
    auto small = Image::decodeUprightScaled(bytes, {ImagePickerController::kMaxSide, ImagePickerController::kMaxPixels},
                                            ImagePickerController::kPreviewSide, &whole);
    if (!small) return std::nullopt;
    Checked c{{double(whole.width), double(whole.height)}, nullptr};
    auto encoded = Image::fromPixels(small->width, small->height, std::move(small->rgba))->jpegData(0.85);
    if (!encoded) return std::nullopt;
    c.preview = Image::imageWithData(*encoded);
    return c;
}

// The square r of the chosen file's upright picture, at most maxSide pixels a side. It is decoded
// at a scale that leaves it at least maxSide pixels, then brought to the size it has at full
// resolution or to maxSide.
Image::Ptr cropOf(const os::Data& file, Rect r, int maxSide) {
    // minSide is maxSide here, so the decoded crop may be larger than maxSide and is brought down
    // below.
    auto crop = Image::decodeUprightCrop(file, {ImagePickerController::kMaxSide, ImagePickerController::kMaxPixels}, r,
                                         maxSide);
    auto square = crop ? Image::fromPixels(crop->width, crop->height, std::move(crop->rgba)) : nullptr;
    if (!square) return nullptr;
    // Worked example with a maxSide of 1000: a 2999.6-pixel rectangle rounds to 3000, k is
    // 1000/3000 and the target is 1000x1000; a 500-pixel rectangle keeps k at 1 and a target of
    // 500x500.
    double w = std::round(r.width()), h = std::round(r.height()), side = std::max(w, h);
    double k = side > maxSide ? maxSide / side : 1;
    Size size{std::round(w * k), std::round(h * k)};
    // The decoded crop may already have the target size (for example a small rectangle decoded at
    // full resolution), and then it is not scaled again.
    if (square->pixelWidth() == size.width && square->pixelHeight() == size.height) return square;
    return square->scaledToSize(size);
}

// The dark, rounded bar buttons of the edit screen; the grey disabled title shows while a crop
// runs.
std::shared_ptr<Button> barButton(const std::string& title, Rect frame) {
    auto b = std::make_shared<Button>(Button::Type::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(Color::whiteColor());
    b->setTitleColor(Color::rgb255(128, 128, 128), StateDisabled);
    b->setBackgroundColor(Color::rgb255(60, 60, 60));
    b->setCornerRadius(5);
    return b;
}

}  // namespace

// ---- The chooser's button

ImagePickerButton::ImagePickerButton(Rect frame) : Button(Type::RoundedRect, frame) { setTitle("选择照片"); }

// The chooser closed without a file: the picker is cancelled only when no check or crop is running
// and the edit screen is not up.
void ImagePickerButton::chooserCancelled() {
    if (auto p = picker_.lock(); p && !p->isBusy() && !p->isEditing()) p->cancelPicking();
}

void ImagePickerButton::describe(os::Value& out) const {
    Button::describe(out);
    out.set("accept", accept);
}

// ---- The crop view

ImageCropView::ImageCropView(Rect frame) : ScrollView(frame), imageView_(std::make_shared<ImageView>()) {
    setBounces(false);
    setClipsToBounds(true);
    showsHorizontalScrollIndicator = showsVerticalScrollIndicator = false;
    setBackgroundColor(Color::blackColor());
    imageView_->setContentMode(ContentMode::ScaleToFill);
    addSubview(imageView_);
}

// The default copy still points at the original's image view; didCopy replaces it.
ImageCropView::ImageCropView(const ImageCropView& other) = default;

void ImageCropView::didCopy(const View& original) {
    ScrollView::didCopy(original);
    auto& o = static_cast<const ImageCropView&>(original);
    // Points the copy at its own counterpart subview, so the copy never drives the original's
    // image view.
    imageView_ = std::static_pointer_cast<ImageView>(counterpart(o, o.imageView_.get()));
}

// The largest square centred in the bounds; 320x340 bounds give side 320 at (0, 10).
Rect ImageCropView::square() const {
    Size b = bounds().size;
    double side = std::min(b.width, b.height);
    return {(b.width - side) / 2, (b.height - side) / 2, side, side};
}

// Points per picture pixel: at zoom 1 the picture's shorter side fills the square. A 3000x4000
// picture in a 320 square gives about 0.1067, and zoom 2 gives about 0.2133. Before a picture is
// set it is 1.
double ImageCropView::scale() const {
    double shorter = std::min(pixelSize_.width, pixelSize_.height);
    return shorter > 0 ? zoom_ * square().width() / shorter : 1;
}

Rect ImageCropView::cropRect() const {
    Rect sq = square();
    double k = scale();
    Point o = contentOffset();
    // Whole pixels.
    double side = std::round(std::min({sq.width() / k, pixelSize_.width, pixelSize_.height}));
    // The offset plus the square's origin is the content point under the square's corner. It is
    // turned into pixels and clamped so the square stays inside the picture.
    double x = std::clamp(std::round((o.x + sq.x()) / k), 0.0, pixelSize_.width - side);
    double y = std::clamp(std::round((o.y + sq.y()) / k), 0.0, pixelSize_.height - side);
    return {x, y, side, side};
}

// Sizes the content to the picture at the current scale, then scrolls so the given picture pixel
// sits at the square's centre, within the allowed offsets.
void ImageCropView::fit(Point centre) {
    Rect sq = square();
    Size b = bounds().size;
    double k = scale();
    Size content{pixelSize_.width * k, pixelSize_.height * k};
    imageView_->setFrame({0, 0, content.width, content.height});
    setContentSize(content);
    // The picture may move until its edge meets the frame's, never further.
    setContentInset({sq.y(), sq.x(), b.height - sq.maxY(), b.width - sq.maxX()});
    // For a centre of (1500, 2000) at scale 0.1067 with square (0, 10, 320, 320), this gives about
    // (0, 43.3).
    Point want{centre.x * k - sq.x() - sq.width() / 2, centre.y * k - sq.y() - sq.height() / 2};
    Point lo = minimumOffset(), hi = maximumOffset();
    setContentOffset({std::clamp(want.x, lo.x, hi.x), std::clamp(want.y, lo.y, hi.y)});
}

// pixelSize_ and zoom_ must be set before fit, because scale() reads both; the preview is only
// stretched to that content size.
void ImageCropView::setPicture(Image::Ptr preview, Size pixelSize) {
    imageView_->setImage(std::move(preview));
    pixelSize_ = pixelSize;
    zoom_ = 1;
    fit({pixelSize.width / 2, pixelSize.height / 2});
}

void ImageCropView::setZoom(double zoom) {
    // The crop is read at the old zoom, so the same picture point stays centred after zooming; the
    // zoom is clamped to 1 through kMaxZoom.
    Rect c = cropRect();
    zoom_ = std::clamp(zoom, 1.0, kMaxZoom);
    fit({c.x() + c.width() / 2, c.y() + c.height() / 2});
}

void ImageCropView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // No picture yet, so there is nothing to fit.
    if (pixelSize_.width <= 0) return;
    // A new size keeps the frame's centre on the same point of the picture.
    Rect sq = square();
    // The insets still match the square, so the bounds have not moved the square and no refit is
    // needed.
    if (contentInset().top == sq.y() && contentInset().left == sq.x()) return;
    Rect c = cropRect();
    fit({c.x() + c.width() / 2, c.y() + c.height() / 2});
}

void ImageCropView::describe(os::Value& out) const {
    ScrollView::describe(out);
    out.set("square", describeRect(square()));
}

// ---- The picker

// What workers may read of a picker: whether it waits for a file. The registry maps chooser
// buttons to tickets (any thread) and to pickers (main thread only).
struct ImagePickerController::Ticket {
    // Idle to Waiting while the chooser shows, Waiting to Checking when takeFile accepts a file,
    // and back to Idle on the main thread after the check.
    enum State { Idle, Waiting, Checking };
    std::uint64_t chooserId = 0;
    std::atomic<int> state{Idle};
    // Moves only when the state is still `from`, so of two takeFile calls at once only one wins.
    bool move(int from, int to) { return state.compare_exchange_strong(from, to); }
};

struct ImagePickerController::Impl {
    // Function-local statics, created on first use; the mutex guards tickets().
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::map<std::uint64_t, std::shared_ptr<Ticket>>& tickets() {
        static std::map<std::uint64_t, std::shared_ptr<Ticket>> t;
        return t;
    }
    // Returns a shared copy under the lock, so the ticket outlives a later erase by the
    // destructor.
    static std::shared_ptr<Ticket> ticket(std::uint64_t chooserId) {
        std::lock_guard lock(mutex());
        auto it = tickets().find(chooserId);
        return it == tickets().end() ? nullptr : it->second;
    }
    // Main thread.
    static std::map<std::uint64_t, std::weak_ptr<ImagePickerController>>& pickers() {
        static std::map<std::uint64_t, std::weak_ptr<ImagePickerController>> p;
        return p;
    }
    // Null once the picker has gone, because only weak pointers are kept.
    static std::shared_ptr<ImagePickerController> picker(std::uint64_t chooserId) {
        auto it = pickers().find(chooserId);
        return it == pickers().end() ? nullptr : it->second.lock();
    }
};

namespace {

// The first screen: the chooser's button under the navigation bar's "取消".
class ChooserScreen : public ViewController {
public:
    // Replaces the button's frame in viewDidLoad.
    void setButton(std::shared_ptr<ImagePickerButton> button) { button_ = std::move(button); }
    // Hears the screen appear (true) and go (false).
    void setOnAppearing(std::function<void(bool)> fn) { onAppearing_ = std::move(fn); }
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::whiteColor());
        // In the middle of the screen's width.
        const double w = view()->bounds().width();
        auto hint = view()->add<Label>(Rect{centredX(w, 280), 150, 280, 60}, "从照片中选择一张作为头像");
        hint->setTextAlignment(TextAlignment::Center);
        hint->setNumberOfLines(0);
        hint->setTextColor(Color::rgb255(90, 90, 90));
        button_->setFrame({centredX(w, 200), 230, 200, 44});
        view()->addSubview(button_);
    }
    // onAppearing_ must be set before the screen appears; calling an empty std::function throws.
    void viewWillAppear(bool) override { onAppearing_(true); }
    void viewWillDisappear(bool) override { onAppearing_(false); }

private:
    std::function<void(bool)> onAppearing_;
    std::shared_ptr<ImagePickerButton> button_;
};

// The editing screen: the picture under its frame, the zoom, "取消" (back) and "选取".
class EditScreen : public ViewController {
public:
    // The views it shows over its title, bottom first.
    void setParts(std::vector<View::Ptr> parts) { parts_ = std::move(parts); }
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::blackColor());
        auto title = view()->add<Label>(Rect{0, 22, view()->bounds().width(), 26}, "移动和缩放");
        title->setTextAlignment(TextAlignment::Center);
        title->setTextColor(Color::whiteColor());
        title->setBackgroundColor(Color::clearColor());
        for (auto& p : parts_) view()->addSubview(p);
    }

private:
    std::vector<View::Ptr> parts_;
};

}  // namespace

// The ticket is registered at once so takeFile and isWaitingForFile can find it. The picker entry
// waits for viewDidLoad, which has the shared self.
ImagePickerController::ImagePickerController() : ticket_(std::make_shared<Ticket>()) {
    chooser_ = std::make_shared<ImagePickerButton>(Rect{60, 230, 200, 44});
    chooser_->setIdentifier("imagePickerChooser");
    ticket_->chooserId = chooser_->viewId();
    // Default frames for a 320x480 screen; showFile sets them from the real screen.
    cropView_ = std::make_shared<ImageCropView>(Rect{0, 50, 320, 340});
    slider_ = std::make_shared<Slider>(Rect{40, 398, 240, 23});
    slider_->setMinimumValue(1);
    slider_->setMaximumValue(ImageCropView::kMaxZoom);
    slider_->setValue(1);
    backButton_ = barButton("取消", {10, 440, 80, 32});
    useButton_ = barButton("选取", {230, 440, 80, 32});
    std::lock_guard lock(Impl::mutex());
    Impl::tickets()[ticket_->chooserId] = ticket_;
}

// A worker's ticket lives on through its shared copy; its main-thread continuation finds no picker
// and drops the result.
ImagePickerController::~ImagePickerController() {
    std::lock_guard lock(Impl::mutex());
    Impl::tickets().erase(ticket_->chooserId);
    Impl::pickers().erase(ticket_->chooserId);
}

// Every source but the camera is reported available.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type) {
    return type != ImagePickerControllerSourceType::Camera;
}

void ImagePickerController::viewDidLoad() {
    NavigationController::viewDidLoad();
    auto self = this->self<ImagePickerController>();
    // The controls and screens the picker owns hold only weak pointers, so they do not keep it
    // alive.
    std::weak_ptr<ImagePickerController> weak = self;
    Impl::pickers()[ticket_->chooserId] = weak;
    chooser_->picker_ = weak;

    auto chooser = std::make_shared<ChooserScreen>();
    chooser->setButton(chooser_);
    chooser->setTitle("照片");
    // Waiting holds only while the chooser screen shows.
    chooser->setOnAppearing([weak](bool on) {
        if (auto p = weak.lock()) p->setWaiting(on);
    });
    chooser->navigationItem().setRightBarButtonItem(
        std::make_shared<BarButtonItem>("取消", BarButtonItem::Style::Bordered, [weak](BarButtonItem&) {
            if (auto p = weak.lock()) p->cancelPicking();
        }));
    setViewControllers({chooser});

    slider_->addTarget(weak, ValueChanged, [weak](Control& c) {
        if (auto p = weak.lock()) p->cropView_->setZoom(static_cast<Slider&>(c).value());
    });
    // Ignored while cropping. It drops the file, shows the bar that showFile hid and returns to
    // the chooser, whose appearing sets Waiting again.
    backButton_->addTarget(weak, TouchUpInside, [weak](Control&) {
        auto p = weak.lock();
        if (!p || p->cropping_) return;
        p->editing_ = false;
        p->file_.reset();
        p->setNavigationBarHidden(false);
        p->popViewControllerAnimated(true);
    });
    useButton_->addTarget(weak, TouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->usePhoto();
    });
}

// Busy while a worker checks a file or crops one.
bool ImagePickerController::isBusy() const { return ticket_->state == Ticket::Checking || cropping_; }

// Waiting is entered only from Idle and outside editing, and left only from Waiting, so a Checking
// ticket is never disturbed.
void ImagePickerController::setWaiting(bool on) {
    if (on && !editing_)
        ticket_->move(Ticket::Idle, Ticket::Waiting);
    else if (!on)
        ticket_->move(Ticket::Waiting, Ticket::Idle);
}

// Any thread.
bool ImagePickerController::isWaitingForFile(std::uint64_t chooserId) {
    auto t = Impl::ticket(chooserId);
    return t && t->state == Ticket::Waiting;
}

// False unless the ticket was Waiting. The bytes are shared between the worker and the main
// thread, and the result ends in showUnreadable or showFile.
bool ImagePickerController::takeFile(std::uint64_t chooserId, os::Data bytes) {
    auto t = Impl::ticket(chooserId);
    if (!t || !t->move(Ticket::Waiting, Ticket::Checking)) return false;
    auto file = std::make_shared<const os::Data>(std::move(bytes));
    os::dispatch::globalAsync([chooserId, file] {
        auto checked = check(*file);
        os::dispatch::mainAsync([chooserId, file, checked = std::move(checked)]() mutable {
            auto p = Impl::picker(chooserId);
            if (!p) return;
            // Idle again before any return, so a picker that stays open can take a later file.
            p->ticket_->state = Ticket::Idle;
            if (!p->isAppearing()) return;  // closed meanwhile
            if (!checked) return p->showUnreadable();
            p->pictureSize_ = checked->pixelSize;
            p->showFile(file, checked->preview);
        });
    });
    return true;
}

// Any thread. The alert shows only while the picker still waits, so a refusal during a check or
// after closing is dropped.
void ImagePickerController::refuseFile(std::uint64_t chooserId) {
    os::dispatch::mainAsync([chooserId] {
        auto p = Impl::picker(chooserId);
        if (p && p->ticket_->state == Ticket::Waiting) p->showUnreadable();
    });
}

// After a failed crop editing_ is still true, so the ticket is left as it is and the edit screen
// stays.
void ImagePickerController::showUnreadable() {
    auto alert = std::make_shared<AlertView>("", kUnreadable, nullptr, "确定");
    alert->show();
    // The picker stays, ready for another file.
    auto top = topViewController();
    setWaiting(top && top->isAppearing());
}

// Without editing, finish at once with the whole file and a rectangle covering its full upright
// size.
void ImagePickerController::showFile(std::shared_ptr<const os::Data> bytes, Image::Ptr preview) {
    file_ = std::move(bytes);
    if (!allowsEditing_) {
        finish({Image::imageWithData(*file_), nullptr, {0, 0, pictureSize_.width, pictureSize_.height}});
        return;
    }
    editing_ = true;
    auto edit = std::make_shared<EditScreen>();
    // The picture takes the screen above the zoom and the bar at its foot.
    const Size screen = view()->bounds().size;
    // The crop view's frame is set before setPicture, because fit reads the new bounds. A 320x480
    // screen gives the constructor's defaults.
    cropView_->setFrame({0, 50, screen.width, screen.height - 140});
    slider_->setFrame({40, screen.height - 82, screen.width - 80, 23});
    backButton_->setFrame({10, screen.height - 40, 80, 32});
    useButton_->setFrame({screen.width - 90, screen.height - 40, 80, 32});
    auto bar = std::make_shared<View>(Rect{0, screen.height - 48, screen.width, 48});
    bar->setBackgroundColor(Color::rgb255(20, 20, 20));
    auto minus = std::make_shared<Label>(Rect{14, screen.height - 82, 20, 23}, "－");
    auto plus = std::make_shared<Label>(Rect{screen.width - 34, screen.height - 82, 20, 23}, "＋");
    for (auto& l : {minus, plus}) {
        l->setTextColor(Color::whiteColor());
        l->setBackgroundColor(Color::clearColor());
    }
    // Matches the zoom of 1 that setPicture sets.
    slider_->setValue(1);
    useButton_->setEnabled(true);
    backButton_->setEnabled(true);
    edit->setParts({cropView_, minus, slider_, plus, bar, backButton_, useButton_});
    setNavigationBarHidden(true);
    pushViewController(edit, true);
    cropView_->setPicture(std::move(preview), pictureSize_);
}

// A running crop blocks cancelling. self keeps the picker alive while the delegate dismisses it.
void ImagePickerController::cancelPicking() {
    if (cropping_) return;
    setWaiting(false);
    editing_ = false;
    file_.reset();
    auto self = shared_from_this();  // the delegate usually dismisses the picker
    if (auto d = delegate())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewControllerAnimated(true);
}

// Only one crop at a time, and only with a file on the edit screen. The rectangle is taken now, so
// later panning does not change it.
void ImagePickerController::usePhoto() {
    if (!editing_ || cropping_ || !file_) return;
    cropping_ = true;
    useButton_->setEnabled(false);
    backButton_->setEnabled(false);
    Rect r = cropView_->cropRect();
    auto weak = weakSelf<ImagePickerController>();
    auto file = file_;
    os::dispatch::globalAsync([weak, file, r] {
        Image::Ptr edited = cropOf(*file, r, kMaxEditedSide);
        os::dispatch::mainAsync([weak, file, r, edited] {
            auto p = weak.lock();
            if (!p) return;
            p->cropping_ = false;
            p->useButton_->setEnabled(true);
            p->backButton_->setEnabled(true);
            // On failure the buttons come back and the edit screen stays for another try.
            if (!edited) return p->showUnreadable();
            // The info holds the whole file, the crop and the rectangle in upright pixels.
            p->finish({Image::imageWithData(*file), edited, r});
        });
    });
}

// Without a delegate the picker dismisses itself; self keeps it alive through the call.
void ImagePickerController::finish(ImagePickerMediaInfo info) {
    auto self = shared_from_this();
    if (auto d = delegate())
        d->didFinishPickingMediaWithInfo(*this, info);
    else
        dismissViewControllerAnimated(true);
}

}  // namespace ui
