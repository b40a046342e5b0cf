#include "practice/PracticeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "practice/ImageBrowserViewController.h"

void registerPracticeScreens() {
    ScreenRegistry::registerScreen(ImageBrowserViewController::kIdentifier,
                                   [] { return std::make_shared<ImageBrowserViewController>(); });
}
