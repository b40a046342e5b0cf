/*
 * Factory functions that build the dictionary's standard button, label and 25-point picture
 * button. Each comes back fully set up with its identifier and tag but is not yet in any view, so
 * the caller adds it where it belongs.
 */
#include "dictionary/DictionaryViews.h"

namespace dictionary {

std::shared_ptr<ui::Button> makeButton(const std::string& title, ui::Rect frame, const std::string& identifier, int tag) {
    auto b = std::make_shared<ui::Button>(ui::Button::Type::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::whiteColor());
    // A disabled button keeps the same accent face, with a slightly dimmed white title.
    b->setTitleColor(ui::Color::white(0.85), ui::StateDisabled);
    b->setBackgroundColor(accentColor());
    b->setCornerRadius(6);
    b->setIdentifier(identifier);
    b->setTag(tag);
    return b;
}

std::shared_ptr<ui::Label> makeLabel(const std::string& text, ui::Rect frame, const std::string& identifier, double fontSize,
                                     ui::TextAlignment alignment) {
    // The caller's frame and text are applied at construction. The font, clear background and
    // alignment follow, so every dictionary label looks the same.
    auto l = std::make_shared<ui::Label>(frame, text);
    l->setFont(ui::Font::systemFontOfSize(fontSize));
    l->setBackgroundColor(ui::Color::clearColor());
    l->setTextAlignment(alignment);
    l->setIdentifier(identifier);
    return l;
}

std::shared_ptr<ui::Button> makePictureButton(const std::string& picture, ui::Point origin, const std::string& identifier,
                                              int tag) {
    // The size is fixed at 25 by 25 points; only the origin comes from the caller.
    auto b = std::make_shared<ui::Button>(ui::Button::Type::Custom, ui::Rect{origin, {25, 25}});
    b->setImage(ui::Image::imageNamed(picture));
    b->setIdentifier(identifier);
    b->setTag(tag);
    return b;
}

}  // namespace dictionary
