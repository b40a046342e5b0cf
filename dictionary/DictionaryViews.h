#pragma once
// The dictionary screens' shared look: buttons, labels and the star, made one way.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace dictionary {

// The accent: the active mode button's title, the buttons' face.
inline ui::Color accentColor() { return ui::Color::rgb255(41, 164, 219); }

// A button with a white title on the accent colour, rounded; identifier names it for tests.
std::shared_ptr<ui::Button> makeButton(const std::string& title, ui::Rect frame, const std::string& identifier, int tag = 0);
// A label in the system font.
std::shared_ptr<ui::Label> makeLabel(const std::string& text, ui::Rect frame, const std::string& identifier,
                                     double fontSize = 16, ui::TextAlignment alignment = ui::TextAlignment::Left);
// A 25-point picture button (the star, a choice box, the read button).
std::shared_ptr<ui::Button> makePictureButton(const std::string& picture, ui::Point origin, const std::string& identifier,
                                              int tag = 0);

}  // namespace dictionary
