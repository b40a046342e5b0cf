#include "practice/PracticeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "practice/ExammingViewController.h"
#include "practice/ImageBrowserViewController.h"
#include "practice/QuestionCardViewController.h"
#include "practice/TestResultViewController.h"

void registerPracticeScreens() {
    ScreenRegistry::registerScreen(ImageBrowserViewController::kIdentifier,
                                   [] { return std::make_shared<ImageBrowserViewController>(); });
    ScreenRegistry::registerScreen(ExammingViewController::kIdentifier, [] { return std::make_shared<ExammingViewController>(); });
    ScreenRegistry::registerScreen(QuestionCardViewController::kIdentifier,
                                   [] { return std::make_shared<QuestionCardViewController>(); });
    ScreenRegistry::registerScreen(TestResultViewController::kIdentifier,
                                   [] { return std::make_shared<TestResultViewController>(); });
}
