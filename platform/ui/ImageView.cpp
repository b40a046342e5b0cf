/*
 * Keeps an image view's picture, its highlighted picture and the highlighted flag, marking the
 * view changed on each set, and writes whichever picture is shown into the view's description.
 * Every constructor turns touches off, so image views let touches pass to the views behind them.
 */
#include "platform/ui/ImageView.h"

namespace ui {

ImageView::ImageView() { setUserInteractionEnabled(false); }
ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
// The frame takes the picture's size at the origin, and a null picture gives an empty frame; the
// size is read before the picture moves into image_ because the View base is built first.
ImageView::ImageView(Image::Ptr image) : View(Rect{{0, 0}, image ? image->size() : Size{}}), image_(std::move(image)) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(Image::Ptr image) {
    image_ = std::move(image);
    changed();
}
void ImageView::setHighlightedImage(Image::Ptr image) {
    highlightedImage_ = std::move(image);
    changed();
}
void ImageView::setHighlighted(bool on) {
    highlighted_ = on;
    changed();
}

// A null picture gives an empty value; path, name and caps are added only when set, so a plain
// picture is just id, size and scale.
os::Value describeImage(const Image::Ptr& img) {
    if (!img) return {};
    os::Value v = os::Value::object({{"id", static_cast<unsigned long long>(img->id())},
                                     {"size", os::Value::array({img->size().width, img->size().height})},
                                     {"scale", img->scale()}});
    if (!img->path().empty()) v.set("path", img->path().string());
    if (!img->name().empty()) v.set("name", img->name());
    const EdgeInsets& c = img->capInsets();
    if (!(c == EdgeInsets{})) v.set("capInsets", os::Value::array({c.top, c.left, c.bottom, c.right}));
    return v;
}

void ImageView::describe(os::Value& out) const {
    View::describe(out);
    // Highlighting without a highlighted picture still describes the plain one.
    const Image::Ptr& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (shown) out.set("image", describeImage(shown));
    out.set("contentMode", static_cast<int>(contentMode()));
}

}  // namespace ui
