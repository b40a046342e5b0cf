#pragma once
// A picture drawn in the view's frame by its content mode (stretchable pictures by their caps).
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
    QB_UI_VIEW_CLASS(ImageView)
public:
    ImageView();
    explicit ImageView(Rect frame);
    // Sized to the picture, as the phone's initWithImage:.
    explicit ImageView(Image::Ptr image);

    const Image::Ptr& image() const { return image_; }
    void setImage(Image::Ptr image);
    const Image::Ptr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(Image::Ptr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    Size sizeThatFits(Size) const override { return image_ ? image_->size() : Size{}; }
    void describe(os::Value& out) const override;

private:
    Image::Ptr image_, highlightedImage_;
    bool highlighted_ = false;
};

os::Value describeImage(const Image::Ptr& image);

}  // namespace ui
