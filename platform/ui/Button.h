/*
 * Declares a button that takes its content per state. Each setter takes a ControlState bitmask,
 * normal by default, and each getter resolves a missing state through the fallback order. The
 * current accessors resolve with the control's present state(). Three public inset fields shape
 * layout and measurement: the content insets shrink the area for both, while the title and image
 * insets adjust each frame after centring.
 */
#pragma once
// A button: a title, title colour, picture and background picture per state, drawn by its own
// title label and image view. Custom buttons draw nothing else; rounded-rect ones a frame.
#include <map>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

class Button : public Control {
    QB_UI_VIEW_CLASS(Button)
public:
    // The shown constructor treats only Custom (white title) and RoundedRect (frame, grey disabled
    // title) specially. The other types get the non-Custom title colour and no frame.
    enum class Type { Custom, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

    explicit Button(Type type = Type::Custom);
    Button(Type type, Rect frame);
    Button(const Button& other);
    static std::shared_ptr<Button> buttonWithType(Type type) { return std::make_shared<Button>(type); }

    Type buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state = StateNormal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& c, unsigned state = StateNormal);
    Color titleColorForState(unsigned state) const;
    void setImage(Image::Ptr image, unsigned state = StateNormal);
    Image::Ptr imageForState(unsigned state) const;
    void setBackgroundImage(Image::Ptr image, unsigned state = StateNormal);
    Image::Ptr backgroundImageForState(unsigned state) const;

    // What the current state shows.
    std::string currentTitle() const { return titleForState(state()); }
    Image::Ptr currentImage() const { return imageForState(state()); }
    Image::Ptr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Dereferences without a check. In a copy the pointer stays null until didCopy has run.
    Label& titleLabel() { return *titleLabel_; }
    const Label& titleLabel() const { return *titleLabel_; }
    ImageView& imageView() { return *imageView_; }
    EdgeInsets contentEdgeInsets, titleEdgeInsets, imageEdgeInsets;

    void setEnabled(bool on) override;
    void setSelected(bool on) override;
    void setHighlighted(bool on) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void describe(os::Value& out) const override;

protected:
    void didCopy(const View& original) override;

private:
    template <class T>
    static T pick(const std::map<unsigned, T>& m, unsigned state, T fallback);
    void refresh();
    // Each map is keyed by a state bitmask; a state missing from a map falls back through pick.
    Type type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Image::Ptr> images_, backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui
