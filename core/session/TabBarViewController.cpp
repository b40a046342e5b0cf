/*
 * Gives each tab bar item a selected and an unselected picture, chosen by the item's tag, and
 * moves every item's image down by the same insets once the view has loaded.
 */
#include "core/session/TabBarViewController.h"

#include "core/net/System.h"
#include "platform/ui/Image.h"
#include "platform/ui/TabBarItem.h"

namespace {

ui::Image::Ptr picture(const char* name) {
    auto img = ui::Image::imageNamed(name);
    return img ? img->withScale(2.0) : nullptr;
}

}  // namespace

void TabBarViewController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    tabbar = &tabBar();
    static const char* const kPictures[][2] = {{"homepage_down@2x", "homepage_up@2x"},
                                               {"chapter_down@2x", "chapter_up@2x"},
                                               {"exam_down@2x", "exam_up@2x"},
                                               {"more_down@2x", "more_up@2x"}};
    for (auto* item : tabbar->items()) {
        // Tags 0 to 3 index kPictures. An item with any other tag keeps its pictures but still
        // gets the insets.
        if (item->tag >= 0 && item->tag < 4)
            item->setFinishedSelectedImage(picture(kPictures[item->tag][0]), picture(kPictures[item->tag][1]));
        item->imageInsets = {6, 0, -6, 0};
    }
}
