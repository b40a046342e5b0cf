#pragma once
// The photo picker, in the manner of the phone's: a navigation controller presented modally whose
// first screen offers the photos and whose second, when editing is allowed, shows the chosen
// photo under a square frame (drag to move it, the slider to zoom) until "选取".
//
// There is no camera and no photo library here: the first screen's "选择照片" button is drawn by
// the browser page over a real file chooser, and the file the user picks reaches takeFile (the UI
// server's upload route; ui::testing::pickImage in tests). The file is checked on a worker (PNG
// or JPEG, at most kMaxSide pixels a side and kMaxPixels in all, decoding whole, turned upright
// by its EXIF orientation); a file that fails shows the alert "无法读取该图片" and the picker
// stays. "取消", and the chooser closed without a file, report a cancel.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"

namespace ui {

class ImagePickerController;

enum class ImagePickerControllerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What a finished pick gives the delegate.
struct ImagePickerMediaInfo {
    Image::Ptr originalImage;  // the chosen file's picture, as it was encoded
    Image::Ptr editedImage;    // with editing: the square in the frame, upright, at most kMaxEditedSide pixels a side
    Rect cropRect;             // that square in the upright picture's pixels
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerMediaInfo& info) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) {}
};

// The button of the picker's first screen. The page draws a file chooser limited to accept over
// it; a tap on it does nothing in the app.
class ImagePickerButton : public Button {
    QB_UI_VIEW_CLASS(ImagePickerButton)
public:
    explicit ImagePickerButton(Rect frame);
    ImagePickerButton(const ImagePickerButton& other) = default;
    std::string accept = "image/jpeg,image/png";
    // Input: the chooser closed without a file.
    void chooserCancelled();
    void describe(os::Value& out) const override;

private:
    friend class ImagePickerController;
    std::weak_ptr<ImagePickerController> picker_;
};

// A picture under a square frame that spans the view's width and lies at its middle: dragging
// moves the picture (never leaving the frame uncovered), the zoom scales it from filling the
// frame (1) to kMaxZoom times that.
class ImageCropView : public ScrollView {
    QB_UI_VIEW_CLASS(ImageCropView)
public:
    static constexpr double kMaxZoom = 4;
    explicit ImageCropView(Rect frame);
    ImageCropView(const ImageCropView& other);

    // What it shows (a preview whose pixels may be fewer) and the picture's size in pixels.
    void setPicture(Image::Ptr preview, Size pixelSize);
    double zoom() const { return zoom_; }
    // Keeps the point at the frame's centre where it is.
    void setZoom(double zoom);
    // The frame in this view's own (unscrolled) coordinates.
    Rect square() const;
    // The frame over the picture, in its whole pixels.
    Rect cropRect() const;

    void layoutSubviews() override;
    void describe(os::Value& out) const override;

protected:
    void didCopy(const View& original) override;

private:
    double scale() const;  // points per pixel
    void fit(Point centreInPixels);
    std::shared_ptr<ImageView> imageView_;
    Size pixelSize_;
    double zoom_ = 1;
};

class ImagePickerController : public NavigationController {
public:
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 24'000'000;
    static constexpr int kMaxEditedSide = 640;
    // The longest side of the picture shown while editing.
    static constexpr int kPreviewSide = 1280;

    ImagePickerController();
    ~ImagePickerController() override;

    // No camera here: only the library and the saved photos.
    static bool isSourceTypeAvailable(ImagePickerControllerSourceType type);
    void setSourceType(ImagePickerControllerSourceType type) { sourceType_ = type; }
    // Whether a chosen picture goes through the move-and-scale screen first.
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& d) { delegate_ = d; }

    // ---- A chosen file. Any thread.
    // Whether a shown picker waits for a file from the chooser button of that view id.
    static bool isWaitingForFile(std::uint64_t chooserId);
    // Hands the file to that picker: false when none waits (nothing happens). Otherwise it is
    // checked on a worker and the picker shows the outcome on the main thread.
    static bool takeFile(std::uint64_t chooserId, os::Data bytes);
    // A file refused before it arrived (too long): a waiting picker says it cannot read it.
    static void refuseFile(std::uint64_t chooserId);

    // ---- The screens (null before they exist).
    std::shared_ptr<ImagePickerButton> chooserButton() const { return chooser_; }
    std::shared_ptr<ImageCropView> cropView() const { return cropView_; }
    std::shared_ptr<Slider> zoomSlider() const { return slider_; }
    // Editing is on screen; a file is being checked; the crop is being made.
    bool isEditing() const { return editing_; }
    bool isBusy() const;

    // Actions: "取消" (on either screen: a cancel), "选取".
    void cancelPicking();
    void usePhoto();

    void viewDidLoad() override;

private:
    struct Ticket;
    struct Impl;
    void showFile(std::shared_ptr<const os::Data> bytes, Image::Ptr preview);
    void showUnreadable();
    // The chooser screen is shown (or not): the picker waits for a file while it is, unless a
    // file is being checked or edited.
    void setWaiting(bool on);
    void finish(ImagePickerMediaInfo info);

    ImagePickerControllerSourceType sourceType_ = ImagePickerControllerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::shared_ptr<Ticket> ticket_;
    std::shared_ptr<ImagePickerButton> chooser_;
    std::shared_ptr<ImageCropView> cropView_;
    std::shared_ptr<Slider> slider_;
    std::shared_ptr<Button> useButton_, backButton_;
    std::shared_ptr<const os::Data> file_;
    Size pictureSize_;
    bool editing_ = false, cropping_ = false;
};

}  // namespace ui
