/*
 * Draws a button whose title, title colour, picture and background picture are each stored per
 * state in maps keyed by the ControlState bitmask. pick resolves every lookup: first the exact
 * state, then selected, then normal, then a fixed fallback. refresh copies the current state's
 * title, colour and picture into the title label and image view, lays them out and calls
 * changed(). Every setter and every state change calls refresh. sizeThatFits measures the same
 * content that layoutSubviews places.
 */
#include "platform/ui/Button.h"

namespace ui {

Button::Button(Type type) : Button(type, Rect{}) {}

// refresh runs last, so the label already shows the initial title colour.
Button::Button(Type type, Rect frame) : Control(frame), type_(type) {
    // The picture under the title.
    imageView_ = add<ImageView>();
    titleLabel_ = add<Label>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(type == Type::RoundedRect ? Font::boldSystemFontOfSize(15) : Font::boldSystemFontOfSize(15));
    // The normal title colour is white for Custom buttons and (50,79,133) for all other types.
    // Only RoundedRect gets a disabled colour; the other types fall back to the normal colour when
    // disabled.
    titleColors_[StateNormal] = type == Type::Custom ? Color::whiteColor() : Color::rgb255(50, 79, 133);
    if (type == Type::RoundedRect) {
        // Out of use, the phone's rounded buttons grey their title (the page greys the face).
        titleColors_[StateDisabled] = Color::rgb255(128, 128, 128);
        setBackgroundColor(Color::whiteColor());
        setCornerRadius(8);
        setBorderWidth(1);
        setBorderColor(Color::grayColor());
    }
    refresh();
}

// The copy leaves titleLabel_ and imageView_ null, so refresh returns early. didCopy then points
// them at the copy's own subviews through counterpart.
Button::Button(const Button& o)
    : Control(o),
      contentEdgeInsets(o.contentEdgeInsets),
      titleEdgeInsets(o.titleEdgeInsets),
      imageEdgeInsets(o.imageEdgeInsets),
      type_(o.type_),
      titles_(o.titles_),
      titleColors_(o.titleColors_),
      images_(o.images_),
      backgrounds_(o.backgrounds_) {}

void Button::didCopy(const View& original) {
    auto& o = static_cast<const Button&>(original);
    titleLabel_ = std::static_pointer_cast<Label>(counterpart(o, o.titleLabel_.get()));
    imageView_ = std::static_pointer_cast<ImageView>(counterpart(o, o.imageView_.get()));
}

// Example: the map holds {0:"A", 4:"B"}. State 5 (selected and highlighted) has no entry, and its
// selected bit finds "B". State 3 (disabled and highlighted) falls through to "A". An empty map
// gives the fallback.
template <class T>
T Button::pick(const std::map<unsigned, T>& m, unsigned state, T fallback) {
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    // Selected and highlighted together fall back to selected, then to normal.
    if (state & StateSelected) {
        it = m.find(StateSelected);
        if (it != m.end()) return it->second;
    }
    it = m.find(StateNormal);
    return it != m.end() ? it->second : fallback;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refresh();
}
std::string Button::titleForState(unsigned state) const { return pick<std::string>(titles_, state, ""); }
void Button::setTitleColor(const Color& c, unsigned state) {
    titleColors_[state] = c;
    refresh();
}
Color Button::titleColorForState(unsigned state) const { return pick<Color>(titleColors_, state, Color::whiteColor()); }
void Button::setImage(Image::Ptr image, unsigned state) {
    images_[state] = std::move(image);
    refresh();
}
Image::Ptr Button::imageForState(unsigned state) const { return pick<Image::Ptr>(images_, state, nullptr); }
void Button::setBackgroundImage(Image::Ptr image, unsigned state) {
    backgrounds_[state] = std::move(image);
    refresh();
}
Image::Ptr Button::backgroundImageForState(unsigned state) const { return pick<Image::Ptr>(backgrounds_, state, nullptr); }

void Button::setEnabled(bool on) {
    Control::setEnabled(on);
    refresh();
}
void Button::setSelected(bool on) {
    Control::setSelected(on);
    refresh();
}
void Button::setHighlighted(bool on) {
    Control::setHighlighted(on);
    refresh();
}

void Button::refresh() {
    if (!titleLabel_) return;
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(titleColorForState(state()));
    imageView_->setImage(currentImage());
    setNeedsLayout();
    layoutSubviews();
    changed();
}

// The image and the title sit side by side, centred as a pair. Example: bounds 100x44, no insets,
// image 20x20 and text 50x18 give total 70 and x 15, so the image lands at (15,12) and the title
// at (35,13). The text width is capped so the pair fits the bounds. The image and title insets
// apply after centring.
void Button::layoutSubviews() {
    Rect b = bounds().inset(contentEdgeInsets);
    Image::Ptr img = currentImage();
    Size imgSize = img ? img->size() : Size{};
    Size textSize = titleLabel_->text().empty() ? Size{} : TextMeasure::sizeWithFont(titleLabel_->text(), titleLabel_->font());
    textSize.width = std::min(textSize.width, std::max(0.0, b.width() - imgSize.width));
    double total = imgSize.width + textSize.width;
    double x = b.x() + (b.width() - total) / 2;
    imageView_->setFrame(
        Rect{x, b.y() + (b.height() - imgSize.height) / 2, imgSize.width, imgSize.height}.inset(imageEdgeInsets));
    titleLabel_->setFrame(
        Rect{x + imgSize.width, b.y() + (b.height() - textSize.height) / 2, textSize.width, textSize.height}.inset(
            titleEdgeInsets));
}

// The size passed in is not used. Width is text plus image, height the taller of the two; a
// background picture raises each to its own size. Example: text 50x18, image 20x20 and background
// 80x30 give 80x30, then the content insets are added.
Size Button::sizeThatFits(Size) const {
    Image::Ptr img = currentImage(), bg = currentBackgroundImage();
    Size t = currentTitle().empty() ? Size{} : TextMeasure::sizeWithFont(currentTitle(), titleLabel_->font());
    Size s{t.width + (img ? img->size().width : 0), std::max(t.height, img ? img->size().height : 0)};
    if (bg) s = {std::max(s.width, bg->size().width), std::max(s.height, bg->size().height)};
    return {s.width + contentEdgeInsets.left + contentEdgeInsets.right,
            s.height + contentEdgeInsets.top + contentEdgeInsets.bottom};
}

// The button type is written as the enum's integer, so Custom is 0. The background is written only
// when the current state has one.
void Button::describe(os::Value& out) const {
    Control::describe(out);
    out.set("buttonType", static_cast<int>(type_));
    out.set("title", currentTitle());
    if (auto bg = currentBackgroundImage()) out.set("backgroundImage", describeImage(bg));
}

}  // namespace ui
