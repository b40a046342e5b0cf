#pragma once
// The item a controller shows in a tab bar: title, pictures by state, tag and picture insets.
#include <string>

#include "platform/ui/Image.h"

namespace ui {

class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, Image::Ptr image, int tag) : title(std::move(title)), image(std::move(image)), tag(tag) {}
    std::string title;
    Image::Ptr image;
    Image::Ptr selectedImage;  // the finished pictures, when set
    Image::Ptr unselectedImage;
    int tag = 0;
    EdgeInsets imageInsets;
    std::string badgeValue;
    bool enabled = true;
    void setFinishedSelectedImage(Image::Ptr selected, Image::Ptr unselected) {
        selectedImage = std::move(selected);
        unselectedImage = std::move(unselected);
    }
};

}  // namespace ui
